#include "store/settings_store_service.hpp"

#include <string>
#include <vector>

#include "bridge/arguments.hpp"
#include "core/atomic_file.hpp"
#include "core/build_settings.hpp"
#include "core/log.hpp"
#include "core/path_text.hpp"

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
    timers_ = &host.timers();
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
        // Also a store whose handle the page has closed while its save was still waiting:
        // the main loop that would have run that save ends now.
        for (const auto& [path, registered] : registry_)
            if (auto store = registered.store.lock();
                store && (handles_->get<Store>(registered.handle) || store->has_pending_save()))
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
    // Windows may hand out either folder in its extended-length form ("\\?\C:\..."), and a
    // page may spell a path with either separator or another case of its letters: what is
    // compared is each path's identity, what is kept is the resolved path itself.
    const fs::path base = without_extended_prefix(*folder).lexically_normal();
    const fs::path given = without_extended_prefix(path_from_utf8(path));
    fs::path resolved = (given.is_absolute() ? given : base / given).lexically_normal();
    // A store file lies inside the data folder: the page cannot make the shell write
    // anywhere else, whatever path it passes.
    const fs::path inside = fs::path(path_identity(resolved)).lexically_relative(fs::path(path_identity(base)));
    // On Windows a name like "nul.json" or "com1" is a device wherever it lies, and "a:b" a
    // stream of another file: neither is a store file.
    if (path.empty() || !resolved.has_filename() || inside.empty() || *inside.begin() == ".." || inside == "." ||
        names_a_device_or_stream(resolved.lexically_relative(base)))
        return fail(ErrorKind::invalid_argument,
                    "store path \"" + std::string(path) + "\" does not name a file in " + path_to_utf8(base));
    return resolved;
}

std::shared_ptr<Store> SettingsStoreService::registered_locked(const fs::path& path)
{
    auto found = registry_.find(path_identity(path));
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
    if (!handles_ || !workers_ || !timers_)
        return fail(ErrorKind::internal, "the settings store is not started");
    auto resolved = resolve(path);
    if (!resolved)
        return std::unexpected(resolved.error());

    std::lock_guard lock(mutex_);
    if (options.create_new) {
        if (auto found = registry_.find(path_identity(*resolved)); found != registry_.end()) {
            // The dropped store must not write over its successor's file later.
            if (auto dropped = found->second.store.lock())
                dropped->cancel_pending_save();
            handles_->close(found->second.handle);
            registry_.erase(found);
        }
    } else if (registered_locked(*resolved)) {
        return registry_.at(path_identity(*resolved)).handle;
    }

    auto store = Store::create(*resolved, options.settings, *workers_, *timers_, writer_);
    if (!options.create_new)
        store->reload();
    bridge::Handle handle = handles_->add(store);
    registry_.insert_or_assign(path_identity(*resolved), Registered{handle, store});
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
    return registry_.at(path_identity(*resolved)).handle;
}

std::shared_ptr<Store> SettingsStoreService::store(bridge::Handle handle) const
{
    // Null before start() as well as for a handle that yields no store.
    return handles_ ? handles_->get<Store>(handle) : nullptr;
}

// --- page operations ----------------------------------------------------------------

namespace {

using bridge::answer;
using bridge::read_optional;
using bridge::read_required;
using bridge::refuse;

// The page's `autoSave`: true for the default delay, false for none, or milliseconds.
struct AutoSave {
    std::optional<std::chrono::milliseconds> delay = default_auto_save_delay;
};

void from_json(const Json& json, AutoSave& out)
{
    if (json.is_boolean()) {
        out.delay = json.get<bool>() ? std::optional(default_auto_save_delay) : std::nullopt;
        return;
    }
    auto milliseconds = bridge::whole_number(json);
    if (!milliseconds)
        throw bridge::ArgumentError("must be true, false or a number of milliseconds");
    if (std::chrono::milliseconds(*milliseconds) > longest_page_auto_save_delay)
        throw bridge::ArgumentError("must be at most " + std::to_string(longest_page_auto_save_delay.count()) +
                                    " milliseconds, not " + std::to_string(*milliseconds));
    out.delay = std::chrono::milliseconds(*milliseconds);
}

} // namespace

void from_json(const Json& json, OpenOptions& out)
{
    // Read through AutoSave because the page may send a boolean, while the settings hold only an
    // optional delay.
    AutoSave auto_save;
    read_optional(json, "autoSave", auto_save);
    out.settings.auto_save = auto_save.delay;
    read_optional(json, "createNew", out.create_new);
}

namespace {

struct OpenArgs {
    std::string path;
    OpenOptions options;
};

void from_json(const Json& args, OpenArgs& out)
{
    read_required(args, "path", out.path);
    read_optional(args, "options", out.options);
}

struct FindArgs {
    std::string path;
};

void from_json(const Json& args, FindArgs& out)
{
    read_required(args, "path", out.path);
}

// The operations on one open store, which the page names by its handle.
struct StoreArgs {
    bridge::Id rid;
};

void from_json(const Json& args, StoreArgs& out)
{
    read_required(args, "rid", out.rid);
}

// The operations that name an entry of a store; `value` only for store:set.
struct EntryArgs {
    bridge::Id rid;
    std::string key;
    Json value;
};

void from_json(const Json& args, EntryArgs& out)
{
    read_required(args, "rid", out.rid);
    read_required(args, "key", out.key);
    // Optional because get, has and delete name an entry without sending a value.
    read_optional(args, "value", out.value);
}

// Shared frame for the commands on an open store: decode the arguments, find the store by its
// handle, refuse if there is none, then run the operation. An operation therefore always receives
// an existing store.
template <typename Args, typename Operation>
void add_store_operation(bridge::Bridge& bridge, std::string command, Operation operation)
{
    bridge.add(std::move(command), bridge::RunOn::workers,
               [operation = std::move(operation)](const bridge::CallContext& call) -> bridge::Answer {
                   auto args = call.args.get<Args>();
                   // This shared pointer keeps the store alive until the operation ends, even if
                   // its handle is closed meanwhile.
                   auto store = call.app_handles.get<Store>(args.rid.value);
                   if (!store)
                       return refuse("store resource id " + std::to_string(args.rid.value) + " not found",
                                     ErrorKind::not_found);
                   return operation(*store, args);
               });
}

// Entries a=1 and b=2 become [["a",1],["b",2]].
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

    // This handler and the next capture the service, which must outlive them; the remaining
    // commands need only the handle table from the call.
    bridge.add("store:open", RunOn::workers, [this](const CallContext& call) -> bridge::Answer {
        auto args = call.args.get<OpenArgs>();
        auto handle = open(args.path, args.options);
        if (!handle)
            return refuse(handle.error());
        return answer(*handle);
    });
    bridge.add("store:find", RunOn::workers, [this](const CallContext& call) {
        auto handle = find(call.args.get<FindArgs>().path);
        // A store that is not open is a normal answer of null, not a refusal.
        return handle ? answer(*handle) : answer(nullptr);
    });

    // Takes the arguments by mutable reference so that the value can be moved into the store
    // instead of copied.
    add_store_operation<EntryArgs>(bridge, "store:set", [](Store& store, EntryArgs& args) {
        store.set(args.key, std::move(args.value));
        return answer();
    });
    add_store_operation<EntryArgs>(bridge, "store:get", [](Store& store, const EntryArgs& args) {
        auto value = store.get(args.key);
        // The second element separates a stored null, [null, true], from a missing key, [null,
        // false].
        return answer(Json::array({value.value_or(Json()), value.has_value()}));
    });
    add_store_operation<EntryArgs>(bridge, "store:has",
                                   [](Store& store, const EntryArgs& args) { return answer(store.has(args.key)); });
    add_store_operation<EntryArgs>(bridge, "store:delete",
                                   [](Store& store, const EntryArgs& args) { return answer(store.remove(args.key)); });
    add_store_operation<StoreArgs>(bridge, "store:clear", [](Store& store, const StoreArgs&) {
        store.clear();
        return answer();
    });
    add_store_operation<StoreArgs>(bridge, "store:reset", [](Store& store, const StoreArgs&) {
        store.reset();
        return answer();
    });
    add_store_operation<StoreArgs>(bridge, "store:keys", [](Store& store, const StoreArgs&) { return answer(store.keys()); });
    add_store_operation<StoreArgs>(bridge, "store:values",
                                   [](Store& store, const StoreArgs&) { return answer(store.values()); });
    add_store_operation<StoreArgs>(bridge, "store:entries",
                                   [](Store& store, const StoreArgs&) { return answer(pairs(store.entries())); });
    add_store_operation<StoreArgs>(bridge, "store:length",
                                   [](Store& store, const StoreArgs&) { return answer(store.length()); });
    add_store_operation<StoreArgs>(bridge, "store:reload", [](Store& store, const StoreArgs&) {
        store.reload();
        return answer();
    });
    add_store_operation<StoreArgs>(bridge, "store:save", [](Store& store, const StoreArgs&) -> bridge::Answer {
        // A failed save is reported to the page here, whereas the saves at startup and exit only
        // log it.
        if (auto saved = store.save(); !saved)
            return refuse(saved.error());
        return answer();
    });
}

// --- the setup hook's store ------------------------------------------------------------

namespace {

// A relative name, so resolve() places it directly in the data folder.
constexpr std::string_view startup_store_name = "store.json";

void remove_stale_temporaries_of(const fs::path& file)
{
    auto removed = remove_stale_temporaries(file);
    if (!removed)
        log::warn("stale temporary files of {} not removed: {}", path_to_utf8(file), removed.error().message);
    else if (*removed > 0)
        log::info("removed {} temporary file(s) that an interrupted write of {} left behind", *removed,
                  path_to_utf8(file));
}

} // namespace

// Needs a started service. The order matters: leftovers are removed before the save at the end,
// which may create temporary files of its own.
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
    // Resolves the name again, so a folder problem that skipped the cleanup above is returned from
    // here as the error.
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
