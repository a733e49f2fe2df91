#include "tools/cli/internet/gateway_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace cli::internet {
namespace {

std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.pop_back();
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(0, 1);
  return text;
}

long Seconds(const std::string& path, const std::string& key, const std::string& value) {
  size_t used = 0;
  long seconds = -1;
  try {
    // used stays 0 when stol throws, so the check below also catches text that is not a number.
    // "12s" parses as 12 but leaves used at 2, not 3, so it is refused, and so is "-5".
    seconds = std::stol(value, &used);
  } catch (const std::exception&) {
  }
  if (used != value.size() || seconds < 0) throw std::runtime_error(path + ": " + key + " takes a number of seconds");
  return seconds;
}

}  // namespace

GatewaySettings ReadGatewaySettings(const std::string& path) {
  struct stat info {};
  // stat comes before opening so that the owner and mode are checked first; a mode of 0640 has
  // S_IRGRP set and is refused.
  if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot read the settings " + path);
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 || info.st_uid != ::geteuid())
    throw std::runtime_error("the settings " + path +
                             " hold a password: they must belong to this user and be readable by nobody else "
                             "(chmod 600)");
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read the settings " + path);
  GatewaySettings settings;
  // The default spool sits beside the settings file: for /etc/gw.conf it is /etc/spool. A later
  // spool line replaces it.
  settings.spool = (std::filesystem::absolute(path).parent_path() / "spool").string();
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) throw std::runtime_error(path + ":" + std::to_string(number) + ": not key = value");
    const std::string key = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    if (key == "smtp") {
      settings.server.url = value.find("://") == std::string::npos ? "smtp://" + value : value;
    } else if (key == "starttls") {
      if (value != "yes" && value != "no") throw std::runtime_error(path + ": starttls takes yes or no");
      settings.server.starttls = value == "yes";
    } else if (key == "user") {
      settings.server.user = value;
    } else if (key == "password") {
      settings.server.password = value;
    } else if (key == "envelope_from") {
      settings.envelope_from = value;
    } else if (key == "spool") {
      settings.spool = value;
    } else if (key == "retry") {
      settings.retry_seconds = Seconds(path, key, value);
    } else if (key == "give_up") {
      settings.give_up_seconds = Seconds(path, key, value);
    } else if (key == "poll") {
      settings.poll_seconds = Seconds(path, key, value);
    } else {
      throw std::runtime_error(path + ":" + std::to_string(number) + ": unknown setting " + key);
    }
  }
  if (settings.server.url.empty()) throw std::runtime_error(path + ": no smtp = server");
  // rfind starting at position 0 can only match at the start, so this is a prefix test for both
  // schemes.
  if (settings.server.url.rfind("smtp://", 0) != 0 && settings.server.url.rfind("smtps://", 0) != 0)
    throw std::runtime_error(path + ": smtp takes smtp://host:port or smtps://host:port");
  return settings;
}

}  // namespace cli::internet
