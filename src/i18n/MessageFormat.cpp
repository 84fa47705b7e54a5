/*
 * Copies the format while replacing %s, %d, %N:s and %N:d with arguments. After an indexed
 * placeholder, a plain one takes the argument after N: "%1:s %s" with {a, b, c} gives "b c".
 */
#include "i18n/MessageFormat.h"

namespace lk {

std::string FormatMessageText(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(format.size());
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    size_t index = next;
    // Only one digit is read, so in %12:s the digit 1 is not followed by ":", and the whole
    // placeholder stays as written.
    if (j + 1 < format.size() && format[j] >= '0' && format[j] <= '9' && format[j + 1] == ':') {
      index = static_cast<size_t>(format[j] - '0');
      j += 2;
    }
    if (j < format.size() && (format[j] == 's' || format[j] == 'd')) {
      if (index < args.size()) out += args[index];
      next = index + 1;
      i = j;
    } else {
      out += '%';
    }
  }
  return out;
}

}  // namespace lk
