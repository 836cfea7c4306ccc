#include "store/settings_store_service.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/atomic_file.hpp"
#include "core/build_settings.hpp"
#include "core/log.hpp"

namespace orvane::store {

namespace fs = std::filesystem;

SettingsStoreService::SettingsStoreService(DataFolder data_folder, FileWriter writer)
    : data_folder_(std::move(data_folder)), writer_(std::move(writer))
{
}

Result<void> SettingsStoreService::start(ServiceHost& host)
{
    if (!data_folder_)
        data_folder_ = [&folders = host.user_folders()] { return folders.folder(UserFolder::settings); };
    workers_ = &host.workers();
    handles_ = &host.bridge().app_handles();
    add_operations(host.bridge());
    return {};
}

void SettingsStoreService::on_exit()
{
    if (!handles_)
        return;
    std::vector<std::shared_ptr<Store>> open_stores;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [path, registered] : registry_)
            if (auto store = handles_->get<Store>(registered.handle))
                open_stores.push_back(std::move(store));
    }
    for (const auto& store : open_stores)
        if (auto saved = store->save(); !saved)
            log_save_failure(store->path(), saved.error());
}

Result<fs::path> SettingsStoreService::resolve(std::string_view path) const
{
    if (!data_folder_)
        return fail(ErrorKind::internal, "the settings store is not started");
    auto folder = data_folder_();
    if (!folder)
        return std::unexpected(folder.error());
    const fs::path base = folder->lexically_normal();
    const fs::path given(path);
    fs::path resolved = (given.is_absolute() ? given : base / given).lexically_normal();
    // A store file lies inside the data folder: the page cannot make the shell write
    // anywhere else, whatever path it passes.
    const fs::path inside = resolved.lexically_relative(base);
    if (path.empty() || !resolved.has_filename() || inside.empty() || *inside.begin() == ".." || inside == ".")
        return fail(ErrorKind::invalid_argument,
                    "store path \"" + std::string(path) + "\" does not name a file in " + base.string());
    return resolved;
}

std::shared_ptr<Store> SettingsStoreService::registered_locked(const fs::path& path)
{
    auto found = registry_.find(path);
    if (found == registry_.end())
        return nullptr;
    if (auto store = handles_->get<Store>(found->second.handle))
        return store;
    // The page closed the handle. A save that the closed store still has pending goes to
    // the file now, so that the next open reads the latest contents.
    auto closed = found->second.store.lock();
    registry_.erase(found);
    if (closed && closed->has_pending_save())
        if (auto saved = closed->save(); !saved)
            log_save_failure(closed->path(), saved.error());
    return nullptr;
}

Result<bridge::Handle> SettingsStoreService::open(std::string_view path, const OpenOptions& options)
{
    if (!handles_ || !workers_)
        return fail(ErrorKind::internal, "the settings store is not started");
    auto resolved = resolve(path);
    if (!resolved)
        return std::unexpected(resolved.error());

    std::lock_guard lock(mutex_);
    if (options.create_new) {
        if (auto found = registry_.find(*resolved); found != registry_.end()) {
            // The dropped store must not write over its successor's file later.
            if (auto dropped = found->second.store.lock())
                dropped->cancel_pending_save();
            handles_->close(found->second.handle);
            registry_.erase(found);
        }
    } else if (registered_locked(*resolved)) {
        return registry_.at(*resolved).handle;
    }

    auto store = Store::create(*resolved, options.settings, *workers_, writer_);
    if (!options.create_new)
        store->reload();
    bridge::Handle handle = handles_->add(store);
    registry_.insert_or_assign(*resolved, Registered{handle, store});
    return handle;
}

std::optional<bridge::Handle> SettingsStoreService::find(std::string_view path)
{
    auto resolved = resolve(path);
    if (!resolved || !handles_)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    if (!registered_locked(*resolved))
        return std::nullopt;
    return registry_.at(*resolved).handle;
}

std::shared_ptr<Store> SettingsStoreService::store(bridge::Handle handle) const
{
    return handles_ ? handles_->get<Store>(handle) : nullptr;
}

// --- page operations ----------------------------------------------------------------

namespace {

using bridge::answer;
using bridge::refuse;

// A whole number that is not negative; JSON text gives unsigned numbers, shell code signed ones.
std::optional<std::uint64_t> as_count(const Json& value)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    return std::nullopt;
}

std::optional<std::uint64_t> unsigned_member(const Json& args, const char* name)
{
    auto found = args.find(name);
    if (found == args.end())
        return std::nullopt;
    return as_count(*found);
}

const std::string* string_member(const Json& args, const char* name)
{
    auto found = args.find(name);
    if (found == args.end() || !found->is_string())
        return nullptr;
    return &found->get_ref<const std::string&>();
}

std::expected<OpenOptions, std::string> open_options(const Json& args)
{
    OpenOptions options;
    auto given = args.find("options");
    if (given == args.end() || given->is_null())
        return options;
    if (!given->is_object())
        return std::unexpected("options must be an object");

    if (auto auto_save = given->find("autoSave"); auto_save != given->end() && !auto_save->is_null()) {
        if (auto_save->is_boolean()) {
            options.settings.auto_save =
                auto_save->get<bool>() ? std::optional(default_auto_save_delay) : std::nullopt;
        } else if (auto delay = as_count(*auto_save); delay && *delay <= std::numeric_limits<std::uint32_t>::max()) {
            options.settings.auto_save = std::chrono::milliseconds(*delay);
        } else {
            return std::unexpected("autoSave must be true, false or a number of milliseconds");
        }
    }
    if (auto create_new = given->find("createNew"); create_new != given->end() && !create_new->is_null()) {
        if (!create_new->is_boolean())
            return std::unexpected("createNew must be true or false");
        options.create_new = create_new->get<bool>();
    }
    return options;
}

Json pairs(const Entries& entries)
{
    Json list = Json::array();
    for (const auto& [key, value] : entries)
        list.push_back(Json::array({key, value}));
    return list;
}

} // namespace

void SettingsStoreService::add_operations(bridge::Bridge& bridge)
{
    using bridge::CallContext;
    using bridge::RunOn;

    bridge.add("store:open", RunOn::workers, [this](const CallContext& call) -> bridge::Answer {
        const std::string* path = string_member(call.args, "path");
        if (!path)
            return refuse("path must be a string");
        auto options = open_options(call.args);
        if (!options)
            return refuse(options.error());
        auto handle = open(*path, *options);
        if (!handle)
            return refuse(handle.error().message);
        return answer(*handle);
    });
    bridge.add("store:find", RunOn::workers, [this](const CallContext& call) -> bridge::Answer {
        const std::string* path = string_member(call.args, "path");
        if (!path)
            return refuse("path must be a string");
        auto handle = find(*path);
        return handle ? answer(*handle) : answer(nullptr);
    });

    // The operations on one open store, which the page names by its handle ("rid").
    using StoreOperation = std::function<bridge::Answer(Store&, const Json& args)>;
    auto on_store = [&bridge](std::string command, StoreOperation operation) {
        bridge.add(std::move(command), RunOn::workers,
                   [operation = std::move(operation)](const CallContext& call) -> bridge::Answer {
                       auto handle = unsigned_member(call.args, "rid");
                       if (!handle)
                           return refuse("rid must be a store's resource id");
                       std::shared_ptr<Store> store;
                       if (*handle <= std::numeric_limits<bridge::Handle>::max())
                           store = call.app_handles.get<Store>(static_cast<bridge::Handle>(*handle));
                       if (!store)
                           return refuse("store resource id " + std::to_string(*handle) + " not found");
                       return operation(*store, call.args);
                   });
    };
    // The same for operations that name an entry.
    using KeyOperation = std::function<bridge::Answer(Store&, const std::string& key, const Json& args)>;
    auto on_key = [&on_store](std::string command, KeyOperation operation) {
        on_store(std::move(command), [operation = std::move(operation)](Store& store, const Json& args) {
            const std::string* key = string_member(args, "key");
            if (!key)
                return bridge::Answer(refuse("key must be a string"));
            return operation(store, *key, args);
        });
    };

    on_key("store:set", [](Store& store, const std::string& key, const Json& args) {
        store.set(key, args.value("value", Json()));
        return answer();
    });
    on_key("store:get", [](Store& store, const std::string& key, const Json&) {
        auto value = store.get(key);
        return answer(Json::array({value.value_or(Json()), value.has_value()}));
    });
    on_key("store:has", [](Store& store, const std::string& key, const Json&) { return answer(store.has(key)); });
    on_key("store:delete",
           [](Store& store, const std::string& key, const Json&) { return answer(store.remove(key)); });
    on_store("store:clear", [](Store& store, const Json&) {
        store.clear();
        return answer();
    });
    on_store("store:reset", [](Store& store, const Json&) {
        store.reset();
        return answer();
    });
    on_store("store:keys", [](Store& store, const Json&) { return answer(store.keys()); });
    on_store("store:values", [](Store& store, const Json&) { return answer(store.values()); });
    on_store("store:entries", [](Store& store, const Json&) { return answer(pairs(store.entries())); });
    on_store("store:length", [](Store& store, const Json&) { return answer(store.length()); });
    on_store("store:reload", [](Store& store, const Json&) {
        store.reload();
        return answer();
    });
    on_store("store:save", [](Store& store, const Json&) -> bridge::Answer {
        if (auto saved = store.save(); !saved)
            return refuse(saved.error().message);
        return answer();
    });
}

// --- the setup hook's store ------------------------------------------------------------

namespace {

constexpr std::string_view startup_store_name = "store.json";

void remove_stale_temporaries_of(const fs::path& file)
{
    auto removed = remove_stale_temporaries(file);
    if (!removed)
        log::warn("stale temporary files of {} not removed: {}", file.string(), removed.error().message);
    else if (*removed > 0)
        log::info("removed {} temporary file(s) that an interrupted write of {} left behind", *removed,
                  file.string());
}

} // namespace

Result<bridge::Handle> open_startup_store(SettingsStoreService& service)
{
    OpenOptions options{
        .settings = {.defaults = Entries{{"baseURL", std::string(build_settings::default_service_url)}},
                     .auto_save = default_auto_save_delay},
        .create_new = false,
    };
    // The setup hook runs in the first instance only, before anything writes the store:
    // temporary files beside it are what writes cut off by a crash left behind.
    if (auto file = service.resolve(startup_store_name))
        remove_stale_temporaries_of(*file);
    auto handle = service.open(startup_store_name, options);
    if (!handle)
        return handle;
    // Writes the file on the first start; the program goes on without it when it fails.
    if (auto store = service.store(*handle))
        if (auto saved = store->save(); !saved)
            log_save_failure(store->path(), saved.error());
    return handle;
}

} // namespace orvane::store
