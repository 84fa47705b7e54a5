#pragma once
// Turns a mobile number as users type it into the gateway's form ("00" + country code +
// digits) and checks it, with knowledge of German, Austrian and Swiss mobile prefixes.
#include <string>
#include <vector>

namespace lk {

struct TMobileNumberCheck {
  std::string Error;   // empty when the number is acceptable (Windows-1252)
  std::string Number;  // the normalised number, filled in even when Error is set
};

// Network prefixes in national form with their leading zero.
const std::vector<std::string>& GermanMobilePrefixes();
const std::vector<std::string>& AustrianMobilePrefixes();
const std::vector<std::string>& SwissMobilePrefixes();

TMobileNumberCheck ValidateMobileNumber(const std::string& input);

}  // namespace lk
