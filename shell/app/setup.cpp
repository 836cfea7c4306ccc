#include "app/setup.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "builtin/events_service.hpp"
#include "builtin/resources_service.hpp"
#include "core/build_settings.hpp"
#include "http/http_client_service.hpp"
#include "instance/deep_link_service.hpp"
#include "instance/single_instance_service.hpp"
#include "secret/protection_service.hpp"
#include "store/settings_store_service.hpp"
#include "system/app_info_service.hpp"
#include "system/os_info_service.hpp"
#include "system/process_service.hpp"
#include "system/url_opener_service.hpp"
#include "updater/updater_service.hpp"

namespace orvane {

namespace {

// The order in which the services start, and in which their exit handlers run, by the
// services' names. The bridge's own operations come first: every backend offers them alike.
// The single-instance guard itself is the backend's (it decides before any service starts);
// the single-instance service handles what a second start hands over.
const std::vector<std::string> start_order{
    // the bridge's own: events, handles, application information, value protection
    "events", "resources", "app-info", "value-protection",
    // the services proper
    "single-instance", "updater", "url-opener", "deep-link", "process", "os-info", "http client", "settings-store",
};

void add(ServiceRegistry& services, std::unique_ptr<Service> service)
{
    if (auto added = services.add(std::move(service)); !added)
        fatal("error while running tarnwell orvane application: " + added.error().message);
}

// The services that program_services added and the setup hook uses.
store::SettingsStoreService* settings_store = nullptr;
http::HttpClientService* http_client = nullptr;
ProtectionService* protection = nullptr;

// A start whose settings file holds protected values (a sign-in) reads them at once: the key
// is looked up while the web view starts. Any other start leaves the Secret Service alone.
void look_up_key_for(const store::Store& store)
{
    const auto entries = store.entries();
    const bool holds_protected = std::ranges::any_of(entries, [](const auto& entry) {
        return entry.second.is_string() && ValueProtector::is_protected(entry.second.template get_ref<const std::string&>());
    });
    if (holds_protected)
        protection->look_up_key_early();
}

// The page's first requests go to the service and its identity provider: their connections
// open while the web view starts. Only for the flavour's own service, since the settings
// file is not trusted with addresses (the page judges a stored one itself).
void open_service_connections(const store::Store& store)
{
    const auto stored = store.get("baseURL");
    if (stored && *stored != Json(build_settings::default_service_url))
        return;
    http_client->warm_up({std::string(build_settings::default_service_url),
                          std::string(build_settings::identity_provider_url)});
}

} // namespace

ServiceRegistry program_services()
{
    ServiceRegistry services(start_order);
    add(services, std::make_unique<EventsService>());
    add(services, std::make_unique<ResourcesService>());
    add(services, std::make_unique<AppInfoService>());
    auto protection_service = std::make_unique<ProtectionService>();
    protection = protection_service.get();
    add(services, std::move(protection_service));
    add(services, std::make_unique<SingleInstanceService>());
    add(services, std::make_unique<updater::UpdaterService>());
    add(services, std::make_unique<UrlOpenerService>());
    add(services, std::make_unique<DeepLinkService>());
    add(services, std::make_unique<ProcessService>());
    add(services, std::make_unique<OsInfoService>());
    auto http_service = std::make_unique<http::HttpClientService>();
    http_client = http_service.get();
    add(services, std::move(http_service));
    auto store_service = std::make_unique<store::SettingsStoreService>();
    settings_store = store_service.get();
    add(services, std::move(store_service));
    return services;
}

Result<void> setup_app(AppHandle&)
{
    if (!settings_store || !http_client || !protection)
        return fail(ErrorKind::internal, "a service of the program is not registered");
    auto opened = store::open_startup_store(*settings_store);
    if (!opened)
        return std::unexpected(opened.error());
    if (auto store = settings_store->store(*opened)) {
        look_up_key_for(*store);
        open_service_connections(*store);
    }
    return {};
}

} // namespace orvane
