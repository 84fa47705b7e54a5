#pragma once
// Reads INI-style text files (language index and the like). Failures are reported in
// ErrorCode; reads fall back to their defaults.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lk {

enum TIniLocation : int {
  loWinDir = 0,   // there being no Windows folder, the program's folder
  loProgDir = 1,  // the program's folder
  loUser = 2,     // IniFileName is the full name
  loDefUser = 3,  // DefFilePath + IniFileName
};

class TTheIniFile {
 public:
  TTheIniFile();
  ~TTheIniFile();
  TTheIniFile(const TTheIniFile&) = delete;
  TTheIniFile& operator=(const TTheIniFile&) = delete;

  // File name (Windows-1252), with or without path as IniLocation says; setting it
  // closes an open file.
  void SetIniFileName(const std::string& name);
  const std::string& IniFileName() const { return ini_file_name_; }

  std::string Section;
  TIniLocation IniLocation = loWinDir;
  void SetDefFilePath(const std::string& path);  // a trailing separator is added
  const std::string& DefFilePath() const { return def_file_path_; }

  // true (re)opens the file, false closes it.
  void SetOpen(bool open);
  bool Open() const { return open_; }

  // 0 success; -1 read failed; 2 the file did not exist; 5 its write protection could
  // not be removed; else the system's error number from trying to create it.
  int32_t ErrorCode() const { return error_code_; }

  std::string ReadString(const std::string& key, const std::string& def);
  void ReadSection(std::vector<std::string>& list);

  // The full name the file is opened under.
  std::string FullName() const;

 private:
  struct Content;  // the parsed file

  std::string ini_file_name_;
  std::string def_file_path_;
  bool open_ = false;
  int32_t error_code_ = 0;
  std::unique_ptr<Content> content_;
};

}  // namespace lk
