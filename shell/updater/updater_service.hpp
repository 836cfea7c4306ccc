#pragma once

// The updater: finds a newer release of the program on the configured endpoints,
// downloads it, verifies its minisign signature against the key the program was built
// with, and installs it. Network work runs on the background workers.
//
// "updater:check"  {headers?: [[name, value], ...], timeout?: number (ms)}   (the page passes {})
//                  → null (no update), or {rid, currentVersion, version, date?, body?, rawJson,
//                    handedOver}
//     rid is a new handle of the found update in the page's table. handedOver: this version
//     was handed to the package installer before and the program still runs an older one, so
//     the page offers it to the user instead of installing it by itself. Fails with "Updater
//     does not have any endpoints set.", "Could not fetch a valid release JSON from the
//     remote", the manifest's reading error, or the missing platform entry. "allowDowngrades",
//     "target" and "proxy" are refused by name: the page cannot widen the updater.
//
// "updater:download" {rid: update handle, onEvent: channel}
//                  → handle of the downloaded, verified bytes
//     The channel hears {event: "Started", data: {contentLength: number | null}}, then
//     {event: "Progress", data: {chunkLength}} per piece, then {event: "Finished"}. Fails
//     with "Download request failed with status: <status>", the network's message, or the
//     signature's; a signature whose trusted comment names another release than the offered
//     one (update/release_signature.hpp) is refused before the download starts.
//
// "updater:install" {updateRid, bytesRid} → null; the bytes handle is gone afterwards.
//     The program itself (ELF, or a ZIP holding it) replaces the program's file and the
//     program goes on (a restart runs the new one); a Debian package goes to the desktop's
//     package installer and the program ends (exit handlers, exit code 0); the hand-over is
//     recorded first in the data folder (update/hand_over_record.hpp). On Windows an NSIS
//     installer or MSI package (or a ZIP holding one) is started from a private temporary
//     folder with the update's arguments and the program ends the same way. Anything else
//     fails with "invalid updater binary format". The host's release target ("linux",
//     "windows") names the platform asked for and the formats installed.
//
// "updater:download_and_install" {rid, onEvent} → null: the two above in one.

#include <filesystem>
#include <memory>

#include "host/service.hpp"
#include "update/semantic_version.hpp"
#include "update/update_check.hpp"
#include "update/update_identity.hpp"
#include "update/update_transport.hpp"

namespace orvane::updater {

struct UpdaterOptions {
    // Unset: HTTPS with the shell's trust and stall limit.
    std::shared_ptr<update::UpdateTransport> transport;
    // Unset: "update-hand-over.json" in the program's data folder.
    std::filesystem::path hand_over_record;
};

class UpdaterService final : public Service {
public:
    explicit UpdaterService(UpdaterOptions options = {});

    std::string_view name() const override { return "updater"; }
    // Main loop only. Offers the operations; they read the configuration of the host.
    Result<void> start(ServiceHost& host) override;
    // Main loop only. Ends a check or download under way: the workers are joined next.
    void on_exit() override;

private:
    bridge::Answer check(const bridge::CallContext& call);
    bridge::Answer download(const bridge::CallContext& call);
    bridge::Answer install(const bridge::CallContext& call);
    bridge::Answer download_and_install(const bridge::CallContext& call);
    Result<std::string> download_bytes(const bridge::CallContext& call, const update::UpdateOffer& offer,
                                       const update::CheckOptions& options, std::uint32_t channel);
    bridge::Answer install_bytes(std::string_view release, const update::SemanticVersion& version);

    UpdaterOptions options_;
    ServiceHost* host_ = nullptr;
    update::UpdateIdentity identity_;
};

} // namespace orvane::updater
