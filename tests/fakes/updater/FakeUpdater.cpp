// Stands in for the external updater in the launcher tests. Run as "Freshen OnlineUpdate"
// in the program folder, it asks the start channel for the private channel, fetches the
// info block (first with a buffer too small for it), reports a result and ends. What it
// saw goes to FakeUpdater.out in its working folder; FakeUpdater.cfg there (key=value
// lines: restart, done, date, result) shapes the result it sends.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "desktop/LocalQueueClient.h"
#include "desktop/LocalQueueProtocol.h"

namespace {

using lk::TQueueResult;

std::map<std::string, std::string> ReadConfig() {
  std::map<std::string, std::string> config{
      {"restart", "1"}, {"done", "1"}, {"date", "45000.25"}, {"result", "1"}};
  std::ifstream in("FakeUpdater.cfg");
  for (std::string line; std::getline(in, line);) {
    if (const auto eq = line.find('='); eq != std::string::npos) {
      config[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return config;
}

// Reads the info block's fields in order, never past its end.
class BlockReader {
 public:
  explicit BlockReader(const std::string& bytes) : bytes_(bytes) {}
  std::optional<uint32_t> U32() {
    if (bytes_.size() - pos_ < 4) return std::nullopt;
    const uint32_t v = lk::lq::GetU32(bytes_, pos_);
    pos_ += 4;
    return v;
  }
  std::optional<std::string> Text() {
    const auto size = U32();
    if (!size || bytes_.size() - pos_ < *size) return std::nullopt;
    std::string text = bytes_.substr(pos_, *size);
    pos_ += *size;
    return text;
  }
  std::optional<uint8_t> Byte() {
    if (pos_ >= bytes_.size()) return std::nullopt;
    return static_cast<uint8_t>(bytes_[pos_++]);
  }
  bool AtEnd() const { return pos_ == bytes_.size(); }

 private:
  const std::string& bytes_;
  size_t pos_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::ofstream out("FakeUpdater.out", std::ios::trunc);
  out << "arg=" << (argc > 1 ? argv[1] : "") << "\n";
  out << "cwd=" << std::filesystem::current_path().string() << "/\n";
  out.flush();
  if (argc != 2 || std::strcmp(argv[1], "OnlineUpdate") != 0) return 2;
  const auto config = ReadConfig();
  const lk::LocalQueueClient client;

  // Any command code will do for the start channel.
  std::string answer;
  TQueueResult r = client.Send("VS_OnlineUpdate_StartIPC", "\x78\x56\x34\x12", 64, answer);
  out << "start=" << lk::QueueResultName(r) << "\n";
  if (r != TQueueResult::qrOk) return 3;
  const std::string channel = answer.substr(0, answer.find('\0'));
  out << "private=" << channel << "\n";

  std::string request;
  lk::lq::PutU32(request, 256);
  r = client.Send(channel, request, 10, answer);
  if (r != TQueueResult::qrOk) return 4;
  const uint32_t size = lk::lq::GetU32(answer, 0);
  out << "size_answer=" << size << "\n";
  if (size > lk::lq::kMaxAnswer) return 5;
  r = client.Send(channel, request, size, answer);
  if (r != TQueueResult::qrOk) return 6;

  BlockReader block(answer);
  const char* names[] = {"language",       "program_file", "second_product", "data_folder",
                         "program_folder", "proxy_host",   "proxy_user",     "proxy_password"};
  if (block.U32() != 256u) return 7;
  for (const char* name : names) {
    const auto text = block.Text();
    if (!text) return 8;
    out << name << "=" << *text << "\n";
  }
  const auto port = block.U32();
  if (!port) return 9;
  out << "proxy_port=" << static_cast<int32_t>(*port) << "\n";
  const char* more[] = {"product", "version", "address", "ignore", "reserved1"};
  for (const char* name : more) {
    const auto text = block.Text();
    if (!text) return 10;
    out << name << "=" << *text << "\n";
  }
  const auto byte = block.Byte();
  const auto reserved32 = block.U32();
  const auto reserved2 = block.Text();
  if (!byte || !reserved32 || !reserved2 || !block.AtEnd()) return 11;
  out << "reserved=" << int{*byte} << "," << *reserved32 << "," << *reserved2 << "\n";

  // The start channel is closed once the info block has been asked for.
  r = client.Send("VS_OnlineUpdate_StartIPC", "", 64, answer);
  out << "start_after=" << lk::QueueResultName(r) << "\n";

  if (config.at("result") == "1") {
    std::string result;
    lk::lq::PutU32(result, 257);
    result += static_cast<char>(config.at("restart") == "1");
    result += static_cast<char>(config.at("done") == "1");
    result += '\0';
    result.append(17, '\x55');  // bytes nobody reads
    const double date = std::stod(config.at("date"));
    uint64_t bits = 0;
    std::memcpy(&bits, &date, sizeof(bits));
    for (int i = 0; i < 8; ++i) result += static_cast<char>((bits >> (8 * i)) & 0xFF);
    r = client.Send(channel, result, 0, answer);
    out << "result=" << lk::QueueResultName(r) << "\n";
  }
  out << "end\n";
  return 0;
}
