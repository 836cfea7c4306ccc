/*
 * Turns a date-time text into a point in UTC. One Reader is handed by reference through the date,
 * the time and the offset, and each step consumes its own part, so the order of the calls is the
 * grammar. The results are then combined as date plus time of day minus offset. The first step
 * that fails ends the parse with its message.
 */
#include "update/rfc3339_time.hpp"

#include <optional>
#include <string>

namespace orvane::update {

namespace {

using namespace std::chrono;

// Reads the text left to right; every successful read consumes what it matched.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Reads exactly count digits or fails without consuming any, because the prefix is removed
    // only after all of them have been checked. With a count of 2, "7:" fails and stays in place.
    // Callers ask for at most four digits, so the int cannot overflow.
    std::optional<int> digits(std::size_t count)
    {
        if (text_.size() < count)
            return std::nullopt;
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (text_[i] < '0' || text_[i] > '9')
                return std::nullopt;
            value = value * 10 + (text_[i] - '0');
        }
        text_.remove_prefix(count);
        return value;
    }

    // Gives back the matched character, which read_offset needs to tell the signs apart. A miss
    // consumes nothing, so read_time can try for an optional "." and carry on.
    std::optional<char> one_of(std::string_view choices)
    {
        if (text_.empty() || choices.find(text_.front()) == std::string_view::npos)
            return std::nullopt;
        char matched = text_.front();
        text_.remove_prefix(1);
        return matched;
    }

    bool at_end() const { return text_.empty(); }

private:
    std::string_view text_;
};

std::unexpected<Error> invalid(std::string_view reason)
{
    return fail(ErrorKind::invalid_argument, std::string(reason));
}

Result<sys_days> read_date(Reader& reader)
{
    auto year = reader.digits(4);
    if (!year || !reader.one_of("-"))
        return invalid("expected a four-digit year and \"-\"");
    auto month = reader.digits(2);
    if (!month || !reader.one_of("-"))
        return invalid("expected a two-digit month and \"-\"");
    auto day = reader.digits(2);
    if (!day)
        return invalid("expected a two-digit day");
    const year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                              std::chrono::day(static_cast<unsigned>(*day))};
    // Two digits allow month 13 or day 00, so the calendar check is needed. It must come before
    // the conversion to sys_days, which would turn 2026-02-30 into 2 March instead of failing.
    if (!date.ok())
        return invalid("no such date in the calendar");
    return sys_days(date);
}

// Digits after the decimal point; places beyond nanoseconds are read and dropped.
Result<nanoseconds> read_fraction(Reader& reader)
{
    nanoseconds fraction{0};
    // The first digit counts tenths of a second: ".25" adds 200,000,000 and then 50,000,000 ns.
    // After nine digits the integer division brings place to 0, so further digits add nothing.
    nanoseconds place{100'000'000};
    std::size_t count = 0;
    while (auto digit = reader.digits(1)) {
        fraction += *digit * place;
        place /= 10;
        ++count;
    }
    // The sum cannot tell "." from ".0", as both leave it at zero; the count can.
    if (count == 0)
        return invalid("expected digits after the decimal point");
    return fraction;
}

Result<nanoseconds> read_time(Reader& reader)
{
    auto hour = reader.digits(2);
    if (!hour || !reader.one_of(":"))
        return invalid("expected a two-digit hour and \":\"");
    auto minute = reader.digits(2);
    if (!minute || !reader.one_of(":"))
        return invalid("expected two-digit minutes and \":\"");
    auto second = reader.digits(2);
    if (!second)
        return invalid("expected two-digit seconds");
    // A second of 60 is accepted in any minute and simply carries over: 23:59:60 becomes 00:00:00
    // of the next day.
    if (*hour > 23 || *minute > 59 || *second > 60) // 60 is a leap second
        return invalid("the time of day is out of range");
    nanoseconds time = hours(*hour) + minutes(*minute) + seconds(*second);
    if (reader.one_of(".")) {
        auto fraction = read_fraction(reader);
        if (!fraction)
            return fraction;
        time += *fraction;
    }
    return time;
}

// The local time's distance from UTC, to subtract.
Result<minutes> read_offset(Reader& reader)
{
    auto sign = reader.one_of("Zz+-");
    if (!sign)
        return invalid("expected \"Z\" or a numeric offset such as \"+01:00\"");
    if (*sign == 'Z' || *sign == 'z')
        return minutes(0);
    auto offset_hours = reader.digits(2);
    if (!offset_hours || !reader.one_of(":"))
        return invalid("expected a two-digit offset hour and \":\"");
    auto offset_minutes = reader.digits(2);
    if (!offset_minutes)
        return invalid("expected two-digit offset minutes");
    if (*offset_hours > 23 || *offset_minutes > 59)
        return invalid("the offset is out of range");
    const minutes offset = hours(*offset_hours) + minutes(*offset_minutes);
    // A positive offset means local time is ahead of UTC. "-05:30" gives -330 minutes, and
    // subtracting that moves 10:00 to 15:30 UTC.
    return *sign == '-' ? -offset : offset;
}

} // namespace

Result<UtcTime> parse_rfc3339(std::string_view text)
{
    Reader reader(text);
    auto date = read_date(reader);
    if (!date)
        return std::unexpected(date.error());
    if (!reader.one_of("Tt "))
        return invalid("expected \"T\" between the date and the time");
    auto time = read_time(reader);
    if (!time)
        return std::unexpected(time.error());
    auto offset = read_offset(reader);
    if (!offset)
        return std::unexpected(offset.error());
    // Without this test a valid beginning would be enough, and "2026-12-17T06:15:00Zabc" would
    // pass.
    if (!reader.at_end())
        return invalid("unexpected text after the offset");
    return UtcTime{*date} + *time - *offset;
}

} // namespace orvane::update
