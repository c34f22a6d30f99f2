// calendar.vtl: the new records against the 1.0 field tables of objects.pim, the record count
// that objects.pim drives, and the head that lets a later run recognise a converted file.
#include <gtest/gtest.h>

#include "tests/vtlconv1/data_dir_fixture.h"
#include "vtlconv1/formats/calendar_conversion.h"

namespace vtlconv1::testing {
namespace {

// A 1.0 object record whose fields have the given (field number, type) pairs defined.
Bytes OldObject(std::initializer_list<std::pair<int, int>> fields) {
    Bytes r(2215);
    r.Text(0, "Calendar object").Word(21, 3);
    for (auto [f, type] : fields) {
        std::size_t at = 39 + 68 * static_cast<std::size_t>(f);
        r.Text(at, "Field").Byte(at + 21, static_cast<unsigned>(type));
    }
    return r;
}

// Date field 4 (type 2), time fields 5 and 6 (type 14), an undefined field 7 of type 14 (its
// name is empty), field 1 of type 2.
Bytes StandardObject() {
    Bytes r = OldObject({{1, 2}, {4, 2}, {5, 14}, {6, 14}});
    r.Byte(39 + 68 * 7 + 21, 14);
    return r;
}

Bytes OldCalendar(int w0, int w1, int w2, int w3, unsigned seed) {
    Bytes r(24);
    r.Pattern(0, 24, seed);
    return r.Word(0, w0).Word(2, w1).Word(4, w2).Word(6, w3);
}

Bytes DefaultRecord() {
    Bytes r(26);
    for (std::size_t o = 2; o <= 16; o += 2) {
        r.Word(o, -1);
    }
    return r.Word(24, 5);
}

Bytes Built(const Bytes& old) {
    Bytes r(26);
    for (std::size_t o = 0; o < 16; ++o) {
        r.Byte(o, static_cast<unsigned>(old.vector()[o]));
    }
    r.Word(16, -1);
    for (std::size_t o = 16; o < 24; ++o) {
        r.Byte(o + 2, static_cast<unsigned>(old.vector()[o]));
    }
    return r;
}

Bytes CalendarHead() {
    return Bytes().Text(0, "QX010").Byte(5, 1);
}

class CalendarTest : public DataDirTest {
  protected:
    StepResult Run() { return ConvertCalendar(dir(), path("calendar.vtl"), context_); }
    StepContext context_;
};

TEST_F(CalendarTest, EachRecordStandsOrFallsBackToTheDefault) {
    struct Case {
        const char* what;
        Bytes old;
        Bytes expected;
    };
    Bytes notInUse = OldCalendar(0, 32, 1, 99, 4);
    Bytes valid = OldCalendar(1, 4, 5, 6, 5);
    std::vector<Case> cases = {
        {"not in use: kept, w10 cleared", notInUse, Built(notInUse).Word(22, 0)},
        {"in use and valid", valid, Built(valid)},
        {"w1 names a time field", OldCalendar(1, 5, 5, 6, 6), DefaultRecord()},
        {"w2 names the date field", OldCalendar(1, 4, 4, 6, 7), DefaultRecord()},
        {"w3 names an undefined field", OldCalendar(1, 4, 5, 7, 8), DefaultRecord()},
        {"w1 is field 1", OldCalendar(1, 1, 5, 6, 9), DefaultRecord()},
        {"w3 is field 32", OldCalendar(2, 4, 5, 32, 10), DefaultRecord()},
        {"w2 is negative", OldCalendar(-1, 4, -5, 6, 11), DefaultRecord()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("objects.pim", Bytes::Signature10().Append(StandardObject()));
        Write("calendar.vtl", Bytes::Signature10().Append(c.old));
        EXPECT_EQ(Run(), CV_OK);
        EXPECT_BYTES_EQ(Read("calendar.vtl"), CalendarHead().Append(c.expected).vector());
        EXPECT_FALSE(Exists("__temp.vtl"));
    }
}

TEST_F(CalendarTest, ObjectsFileDecidesTheRecordCount) {
    Bytes objects = Bytes::Signature10();
    for (int i = 0; i < 3; ++i) {
        objects.Append(StandardObject());
    }
    Write("objects.pim", objects);
    Bytes r0 = OldCalendar(1, 4, 5, 6, 1), r1 = OldCalendar(0, 0, 0, 0, 2);
    // Five records: the last two are dropped.
    Bytes five = Bytes::Signature10().Append(r0).Append(r1).Append(r0).Append(r1).Append(r0);
    Write("calendar.vtl", five);
    ASSERT_EQ(Run(), CV_OK);
    EXPECT_BYTES_EQ(
        Read("calendar.vtl"),
        CalendarHead().Append(Built(r0)).Append(Built(r1).Word(22, 0)).Append(Built(r0)).vector());
    // One record and a partial one: the partial and the missing become defaults.
    Write("calendar.vtl", Bytes::Signature10().Append(r0).Append(Bytes(10, std::byte{7})));
    ASSERT_EQ(Run(), CV_OK);
    EXPECT_BYTES_EQ(
        Read("calendar.vtl"),
        CalendarHead().Append(Built(r0)).Append(DefaultRecord()).Append(DefaultRecord()).vector());
}

TEST_F(CalendarTest, AConvertedCalendarIsNotConvertedAgain) {
    Write("objects.pim", Bytes::Signature10().Append(StandardObject()).Append(StandardObject()));
    Write("calendar.vtl", Bytes::Signature10().Append(OldCalendar(1, 4, 5, 6, 3)));
    ASSERT_EQ(Run(), CV_OK);
    ByteVector once = Read("calendar.vtl");
    EXPECT_EQ(Run(), CV_ALREADY);
    EXPECT_BYTES_EQ(Read("calendar.vtl"), once);
}

TEST_F(CalendarTest, FailuresLeaveTheCalendarAsItWas) {
    Bytes calendar = Bytes::Signature10().Append(OldCalendar(1, 4, 5, 6, 3));
    Write("calendar.vtl", calendar);
    // No objects.pim: CV_OPEN naming it.
    EXPECT_EQ(Run(), CV_OPEN);
    EXPECT_EQ(context_.messageFileName, "OBJECTS.PIM");
    // objects.pim ending in a partial field table.
    Write("objects.pim", Bytes::Signature10().Append(StandardObject()).Append(Bytes(100)));
    EXPECT_EQ(Run(), CV_READ);
    EXPECT_BYTES_EQ(Read("calendar.vtl"), calendar.vector());
    EXPECT_FALSE(Exists("__temp.vtl"));
    // A short calendar file, and one signed 1.1.
    Write("calendar.vtl", Bytes().Text(0, "QX01"));
    EXPECT_EQ(Run(), CV_READ);
    Write("calendar.vtl", Bytes::Signature11().Append(OldCalendar(1, 4, 5, 6, 3)));
    EXPECT_EQ(Run(), CV_ALREADY);
    // No calendar file at all.
    std::filesystem::remove(hostPath("calendar.vtl"));
    EXPECT_EQ(Run(), CV_SKIPPED);
    EXPECT_FALSE(Exists("calendar.vtl"));
}

}  // namespace
}  // namespace vtlconv1::testing
