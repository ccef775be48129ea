#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "settings/IniFileEx.h"

namespace {

TEST(IniValue, ConstructorsStoreTheirText) {
  struct Case {
    TIniValue value;
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {TIniValue("k", "v"), "k", "v"},
      {TIniValue("k", std::string(" v ")), "k", " v "},
      {TIniValue("k", int32_t{-42}), "k", "-42"},
      {TIniValue("k", int32_t{INT32_MIN}), "k", "-2147483648"},
      {TIniValue("k", 1.5, "."), "k", "1.5"},
      {TIniValue("k", 0.1, ","), "k", "0,1"},
      {TIniValue("k", 1.0 / 3, "."), "k", "0.333333333333333"},
      {TIniValue("k", TDateTime{2024, 3, 5, 12, 0, 0, 7}), "k", "20240305120000007"},
      {TIniValue("k", true), "k", "1"},
      {TIniValue("k", false), "k", "0"},
      {TIniValue(TIniValue("c", "copied")), "c", "copied"},
      {TIniValue(" key = a = b "), "key", "a = b"},
      {TIniValue(" flag "), " flag ", ""},
      {TIniValue("=x"), "", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.text);
    EXPECT_EQ(c.value.Name, c.name);
    EXPECT_EQ(c.value.AsString(), c.text);
    EXPECT_EQ(c.value.Text(), std::string(c.name) + "=" + c.text);
  }
}

TEST(IniValue, TypedReads) {
  struct Case {
    const char* text;
    int32_t integer;
    bool boolean;
    double floating;
  };
  const Case cases[] = {
      {"1", 1, true, 1},         {"TRUE", 0, true, 0},        {"True", 0, true, 0},
      {"true", 0, true, 0},      {"-1", -1, false, -1},       {"yes", 0, false, 0},
      {"on", 0, false, 0},       {"", 0, false, 0},           {" 1", 1, false, 1},
      {"$1F", 31, false, 0},     {"12abc", 0, false, 0},      {"2.5", 0, false, 2.5},
      {"-1e3", 0, false, -1000}, {" +7.25 ", 0, false, 7.25}, {"0x10", 16, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const TIniValue value("k", c.text);
    EXPECT_EQ(value.AsInteger(), c.integer);
    EXPECT_EQ(value.AsBoolean(), c.boolean);
    EXPECT_EQ(value.AsFloat("."), c.floating);
  }
}

TEST(IniValue, FloatsRoundTripWithTheGivenSeparator) {
  const double values[] = {0.0, -0.5, 1.0 / 3, 123456789.125, 1e-300, 1e300, -2.5e-7};
  for (const char* separator : {".", ","}) {
    for (double v : values) {
      SCOPED_TRACE(std::string(separator) + " " + std::to_string(v));
      TIniValue value("k", v, separator);
      const double back = value.AsFloat(separator);
      EXPECT_NEAR(back, v, std::fabs(v) * 1e-14);
      value.SetAsFloat(back, separator);
      EXPECT_EQ(value.AsFloat(separator), back);  // 15 digits are stable after the first trip
    }
  }
  EXPECT_EQ(TIniValue("k", 2.5, ",").AsString(), "2,5");
  EXPECT_EQ(TIniValue("k", "2,5").AsFloat(","), 2.5);
  EXPECT_EQ(TIniValue("k", "2.5").AsFloat(","), 0);
  EXPECT_EQ(TIniValue("k", "2,5").AsFloat("."), 0);
}

TEST(IniValue, DatesReadAsSeventeenDigits) {
  const TDateTime now{2026, 12, 14, 8, 28, 46, 123};  // the caller's clock reading
  TIniValue value("k", "20240305120000000");
  ASSERT_TRUE(value.AsDate(now).has_value());
  EXPECT_EQ(*value.AsDate(now), (TDateTime{2024, 3, 5, 12, 0, 0, 0}));
  const TDateTime leap{2024, 2, 29, 23, 59, 59, 999};
  value.SetAsDate(leap);
  EXPECT_EQ(value.AsString(), "20240229235959999");
  EXPECT_EQ(value.AsDate(now), leap);
  for (const char* invalid : {"20241305120000000", "00000305120000000", "20240332120000000",
                              "20240305240000000", "20230229000000000"}) {
    SCOPED_TRACE(invalid);
    EXPECT_FALSE(TIniValue("k", invalid).AsDate(now).has_value());
  }
  // A field that is no number reads as 0.
  EXPECT_EQ(TIniValue("k", "20240305120000xyz").AsDate(now), (TDateTime{2024, 3, 5, 12, 0, 0, 0}));
  // Seventeen characters, not bytes: a two-byte "\xC3\xA9" is one character of the millisecond
  // field, and after fifteen digits it makes sixteen characters, which is no date.
  EXPECT_EQ(TIniValue("k",
                      "20240305120000\xC3\xA9"
                      "00")
                .AsDate(now),
            (TDateTime{2024, 3, 5, 12, 0, 0, 0}));
  EXPECT_NE(TIniValue("k", "202403051200000\xC3\xA9").AsDate(now),
            (TDateTime{2024, 3, 5, 12, 0, 0, 0}));
  // Any other length is the caller's current local time.
  EXPECT_EQ(TIniValue("k", "2024").AsDate(now), now);
  EXPECT_EQ(TIniValue("k", "").AsDate(now), now);
}

TEST(IniValue, TypedWritesReplaceTheText) {
  TIniValue value("k", "old");
  value.SetAsInteger(-7);
  EXPECT_EQ(value.AsString(), "-7");
  value.SetAsBoolean(true);
  EXPECT_EQ(value.AsString(), "1");
  value.SetAsBoolean(false);
  EXPECT_EQ(value.AsString(), "0");
  value.SetAsString(" raw ");
  EXPECT_EQ(value.AsString(), " raw ");
}

}  // namespace
