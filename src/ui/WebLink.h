#pragma once
// The links of the dialogs. Their addresses come from outside input (message and language
// files, settings), and the launcher would start an executable file it named: only web
// addresses are opened.
#include <string>

namespace lk {

class IProgramLauncher;

// Starts with http:// or https:// (letter case ignored).
bool IsWebAddress(const std::string& url);
// Hands url to launcher when it is a web address; false otherwise or without a launcher.
bool OpenWebLink(IProgramLauncher* launcher, const std::string& url);

}  // namespace lk
