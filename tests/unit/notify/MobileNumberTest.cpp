#include <gtest/gtest.h>

#include <string>

#include "notify/MobileNumber.h"

namespace lk {
namespace {

const std::string kP = "Pr\374fen Sie die komplette Mobilfunknummer, ";
const std::string kLen1415 = kP + "diese darf nur Zahlen enthalten und muss 14/15stellig sein. {1}";
const std::string kLen13 = kP + "diese darf nur Zahlen enthalten und muss 13stellig sein. {1}";
const std::string kZero = kP + "eine 0 ist zu viel. {2}";
const std::string kPrefix = kP + "die Vorwahl des Mobilfunkanbieters ist unbekannt.";
const std::string kNoCountry = kP + "diese enth\344lt keine Landesvorwahl.";
const std::string kShort = kP + "diese ist zu kurz.";

struct Case {
  const char* name;
  std::string input;
  std::string number;
  std::string error;
};

class ValidateMobileNumberTest : public ::testing::TestWithParam<Case> {};

TEST_P(ValidateMobileNumberTest, NormalisesAndChecks) {
  const Case& c = GetParam();
  const TMobileNumberCheck r = ValidateMobileNumber(c.input);
  EXPECT_EQ(r.Number, c.number);
  EXPECT_EQ(r.Error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ValidateMobileNumberTest,
    ::testing::Values(Case{"GermanNational", "0171 1234567", "00491711234567", ""},
                      Case{"GermanPlus", "+49 171 1234567", "00491711234567", ""},
                      Case{"GermanDashes", "0049-171-1234567", "00491711234567", ""},
                      Case{"GermanWithoutZero", "171 1234567", "00491711234567", ""},
                      Case{"GermanPlusExtraZero", "+49 0171 1234567", "004901711234567", kZero},
                      Case{"CountryCodeOneZero", "049 171 1234567", "00491711234567", ""},
                      Case{"GermanLandline13", "0049 89 1234567", "0049891234567", kLen1415},
                      Case{"GermanLandline14", "0049 89 12345678", "00498912345678", kPrefix},
                      Case{"GermanFifteenDigits", "0171 12345678", "004917112345678", ""},
                      Case{"AustrianNational", "0664 1234567", "00436641234567", ""},
                      Case{"AustrianWithoutZero", "664 1234567", "00436641234567", ""},
                      Case{"AustrianExtraZero", "0043 0664 1234567", "004306641234567", kZero},
                      Case{"AustrianTooShort", "0043 664 12345", "004366412345", kLen1415},
                      Case{"SwissNational", "079 123 45 67", "0041791234567", ""},
                      Case{"SwissWithoutZero", "79 123 45 67", "0041791234567", ""},
                      Case{"SwissOneDigitMore", "079 123 45 678", "00417912345678", kLen13},
                      Case{"SwissExtraZero", "0041 079 123 456", "0041079123456", kZero},
                      Case{"French", "+33 6 12 34 56 78", "0033612345678", ""},
                      Case{"TooShort", "00336", "00336", kShort},
                      Case{"NoCountryCode", "6 12 34 56 78", "612345678", kNoCountry},
                      Case{"LettersOnly", "abc", "", kNoCountry},
                      Case{"Empty", "", "", "Mobilfunknummer fehlt"},
                      Case{"LeadingOneIsGerman", "12345", "004912345", kLen1415},
                      Case{"PlusKeptAfterCountryCode", "0049+171", "0049+171", kLen1415}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(MobilePrefixLists, HoldTheDocumentedEntries) {
  EXPECT_EQ(GermanMobilePrefixes().size(), 17u);
  EXPECT_EQ(AustrianMobilePrefixes().size(), 9u);
  ASSERT_EQ(SwissMobilePrefixes().size(), 3u);
  EXPECT_EQ(GermanMobilePrefixes().front(), "0151");
  EXPECT_EQ(AustrianMobilePrefixes().back(), "0699");
  EXPECT_EQ(SwissMobilePrefixes()[1], "078");
}

}  // namespace
}  // namespace lk
