#include <gtest/gtest.h>

#include "secret/value_protector.hpp"

namespace orvane {
namespace {

// A secret store with this user's key, or (stored = false) none until the first use creates it.
class FixedKey final : public ProtectionKeySource {
public:
    explicit FixedKey(std::uint8_t fill, bool stored = true) : stored_(stored) { key_.fill(fill); }
    Result<ProtectionKey> load_or_create() override
    {
        ++loads;
        creations += stored_ ? 0 : 1;
        stored_ = true;
        return key_;
    }
    Result<std::optional<ProtectionKey>> look_up() override
    {
        ++look_ups;
        return stored_ ? std::optional(key_) : std::nullopt;
    }
    int loads = 0;
    int look_ups = 0;
    int creations = 0;

private:
    ProtectionKey key_{};
    bool stored_;
};

class NoSecretStore final : public ProtectionKeySource {
public:
    Result<ProtectionKey> load_or_create() override
    {
        ++loads;
        return fail(ErrorKind::platform, "no Secret Service: not provided");
    }
    Result<std::optional<ProtectionKey>> look_up() override
    {
        ++look_ups;
        return fail(ErrorKind::platform, "no Secret Service: not provided");
    }
    int loads = 0;
    int look_ups = 0;
};

TEST(ValueProtector, ProtectsSoThatOnlyTheSameKeyReadsItBack)
{
    FixedKey keys(7);
    auto protector = ValueProtector::create(keys).value();
    const std::string token = "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJsZWl0c3RlbGxlIn0.c2lnbmF0dXJl";
    auto sealed = protector->protect(token);
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(ValueProtector::is_protected(*sealed));
    EXPECT_EQ(sealed->find(token), std::string::npos);
    EXPECT_NE(*protector->protect(token), *sealed) << "a fresh nonce every time";
    EXPECT_EQ(*protector->unprotect(*sealed), token);
    EXPECT_EQ(*protector->unprotect(*protector->protect("")), "");
    EXPECT_EQ(keys.loads, 1) << "the key is fetched once per run";

    FixedKey other_keys(8);
    auto other = ValueProtector::create(other_keys).value();
    EXPECT_FALSE(other->unprotect(*sealed));

    std::string tampered = *sealed;
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(protector->unprotect(tampered));
    EXPECT_FALSE(protector->unprotect(std::string(ValueProtector::prefix) + "not base64!"));
}

TEST(ValueProtector, ReadsUnprotectedValuesAsTheyAre)
{
    NoSecretStore keys;
    auto protector = ValueProtector::create(keys).value();
    EXPECT_EQ(*protector->unprotect("1766000000000"), "1766000000000");
    EXPECT_EQ(keys.loads, 0) << "reading a plain value needs no key";
}

TEST(ValueProtector, WithoutASecretStoreProtectingFailsAndIsNotRetriedEveryTime)
{
    NoSecretStore keys;
    auto protector = ValueProtector::create(keys).value();
    auto first = protector->protect("token");
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().message, "no Secret Service: not provided");
    EXPECT_FALSE(protector->protect("token"));
    EXPECT_EQ(keys.loads, 1);
}

TEST(ValueProtector, AKeyLookedUpEarlyServesTheFirstReadWithoutAskingAgain)
{
    FixedKey keys(7);
    auto sealed = *ValueProtector::create(keys).value()->protect("token");
    FixedKey same_keys(7);
    auto protector = ValueProtector::create(same_keys).value();
    protector->look_up_key();
    EXPECT_EQ(*protector->unprotect(sealed), "token");
    EXPECT_EQ(same_keys.look_ups, 1);
    EXPECT_EQ(same_keys.loads, 0);
}

TEST(ValueProtector, AnEarlyLookUpCreatesNoKeyAndLeavesThatToTheFirstUse)
{
    FixedKey keys(3, /*stored=*/false);
    auto protector = ValueProtector::create(keys).value();
    protector->look_up_key();
    EXPECT_EQ(keys.creations, 0);
    EXPECT_TRUE(protector->protect("token"));
    EXPECT_EQ(keys.creations, 1);
}

TEST(ValueProtector, AnEarlyLookUpThatFindsNoSecretStoreIsTheRunsAnswer)
{
    NoSecretStore keys;
    auto protector = ValueProtector::create(keys).value();
    protector->look_up_key();
    auto sealed = protector->protect("token");
    ASSERT_FALSE(sealed);
    EXPECT_EQ(sealed.error().message, "no Secret Service: not provided");
    EXPECT_EQ(keys.look_ups + keys.loads, 1);
}

} // namespace
} // namespace orvane
