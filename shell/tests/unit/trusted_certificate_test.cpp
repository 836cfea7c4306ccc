#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/trusted_certificate.hpp"
#include "support/environment.hpp"
#include "support/temp_folder.hpp"

namespace orvane {
namespace {

const std::string server = "-----BEGIN CERTIFICATE-----\nU0VSVkVS\n-----END CERTIFICATE-----";
const std::string authority = "-----BEGIN CERTIFICATE-----\nQVVUSE9SSVRZ\n-----END CERTIFICATE-----";
const std::string key = "-----BEGIN PRIVATE KEY-----\nS0VZ\n-----END PRIVATE KEY-----";

TEST(TrustedCertificate, TakesTheFirstCertificateOfTheFileForTheNamedHosts)
{
    struct Case {
        std::string text;
        std::string hosts;
        std::vector<std::string> expected_hosts;
    };
    for (const auto& [text, hosts, expected_hosts] : {
             Case{server + "\n", "", {"localhost"}},
             Case{"subject=CN=localhost\n" + server + "\n" + authority + "\n", " ", {"localhost"}},
             Case{server, "LocalHost, 127.0.0.1,localhost", {"localhost", "127.0.0.1"}},
             Case{server, "sandbox.test", {"sandbox.test"}},
         }) {
        auto trusted = parse_trusted_certificate(text, hosts);
        ASSERT_TRUE(trusted) << trusted.error().message;
        EXPECT_EQ(trusted->pem, server + "\n") << "the server's own certificate, not the authority";
        EXPECT_EQ(trusted->hosts, expected_hosts) << hosts;
    }
}

TEST(TrustedCertificate, RefusesWhatIsNotOneCertificateForPlainHosts)
{
    struct Case {
        std::string text;
        std::string hosts;
    };
    for (const auto& [text, hosts] : {
             Case{"", ""},
             Case{"-----BEGIN CERTIFICATE-----\nU0VSVkVS\n", ""}, // cut off
             Case{key, ""},
             Case{key + "\n" + server, ""},
             Case{server, "localhost:8443"},
             Case{server, "https://localhost"},
             Case{server, "*.example.org"},
             Case{server, "localhost,"},
             Case{server, "local..host"},
             Case{server, "localhost/api"},
         }) {
        auto trusted = parse_trusted_certificate(text, hosts);
        ASSERT_FALSE(trusted) << text << " for " << hosts;
        EXPECT_EQ(trusted.error().kind, ErrorKind::invalid_argument);
    }
}

TEST(TrustedCertificate, IsReadOnlyWhenTheEnvironmentNamesAFile)
{
    testing::TempFolder folder;
    testing::write_text(folder / "server.pem", server + "\n");
    testing::unset_environment(trusted_hosts_variable);

    testing::unset_environment(trusted_certificate_variable);
    auto unset = trusted_certificate_from_environment();
    ASSERT_TRUE(unset);
    EXPECT_FALSE(unset->has_value());

    testing::set_environment(trusted_certificate_variable, path_to_utf8(folder / "missing.pem"));
    auto missing = trusted_certificate_from_environment();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, ErrorKind::io);

    testing::set_environment(trusted_certificate_variable, path_to_utf8(folder / "server.pem"));
    testing::set_environment(trusted_hosts_variable, "localhost,127.0.0.1");
    auto named = trusted_certificate_from_environment();
    ASSERT_TRUE(named && named->has_value());
    EXPECT_EQ((*named)->file, path_to_utf8(folder / "server.pem"));
    EXPECT_EQ((*named)->hosts, (std::vector<std::string>{"localhost", "127.0.0.1"}));

    testing::unset_environment(trusted_certificate_variable);
    testing::unset_environment(trusted_hosts_variable);
}

} // namespace
} // namespace orvane
