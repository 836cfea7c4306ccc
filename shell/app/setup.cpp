#include "app/setup.hpp"

#include "builtin/events_service.hpp"
#include "builtin/resources_service.hpp"
#include "http/http_client_service.hpp"
#include "instance/deep_link_service.hpp"
#include "secret/protection_service.hpp"
#include "store/settings_store_service.hpp"
#include "system/app_info_service.hpp"
#include "system/os_info_service.hpp"
#include "system/process_service.hpp"
#include "system/url_opener_service.hpp"
#include "updater/updater_service.hpp"

namespace orvane {

namespace {

void add(ServiceRegistry& services, ServiceSlot slot, std::unique_ptr<Service> service)
{
    if (auto added = services.add(slot, std::move(service)); !added)
        fatal("error while running tarnwell orvane application: " + added.error().message);
}

// The settings store that register_services added last; the setup hook opens its store.
store::SettingsStoreService* settings_store = nullptr;

} // namespace

// Each service lands in its fixed slot of the start order (see ServiceSlot): the bridge's
// own events, handles, application information and value protection, then single
// instance, updater, URL opener, deep-link receiver, process control, operating-system
// information, HTTP client, settings store. The single-instance guard is the platform's
// own (it decides before any service starts).
void register_services(ServiceRegistry& services)
{
    add(services, ServiceSlot::events, std::make_unique<EventsService>());
    add(services, ServiceSlot::resources, std::make_unique<ResourcesService>());
    add(services, ServiceSlot::app_info, std::make_unique<AppInfoService>());
    add(services, ServiceSlot::value_protection, std::make_unique<ProtectionService>());
    add(services, ServiceSlot::updater, std::make_unique<updater::UpdaterService>());
    add(services, ServiceSlot::url_opener, std::make_unique<UrlOpenerService>());
    add(services, ServiceSlot::deep_link, std::make_unique<DeepLinkService>());
    add(services, ServiceSlot::process_control, std::make_unique<ProcessService>());
    add(services, ServiceSlot::os_info, std::make_unique<OsInfoService>());
    add(services, ServiceSlot::http_client, std::make_unique<http::HttpClientService>());
    auto store_service = std::make_unique<store::SettingsStoreService>();
    settings_store = store_service.get();
    add(services, ServiceSlot::settings_store, std::move(store_service));
}

Result<void> setup_app(AppHandle&)
{
    if (!settings_store)
        return fail(ErrorKind::internal, "the settings store is not registered");
    if (auto opened = store::open_startup_store(*settings_store); !opened)
        return std::unexpected(opened.error());
    return {};
}

} // namespace orvane
