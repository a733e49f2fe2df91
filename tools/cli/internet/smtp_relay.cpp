#include "tools/cli/internet/smtp_relay.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <mutex>

namespace cli::internet {
namespace {

size_t ReadMessageFile(char* buffer, size_t size, size_t count, void* file) {
  return std::fread(buffer, size, count, static_cast<std::FILE*>(file));
}

// Keeps the server's last answer line: the one that decided.
int KeepAnswer(CURL*, curl_infotype type, char* data, size_t size, void* answer) {
  if (type != CURLINFO_HEADER_IN) return 0;
  std::string line(data, size);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  // The first refusal decides; the server's goodbye after it does not.
  auto& kept = *static_cast<std::string*>(answer);
  const bool refusal = !kept.empty() && (kept[0] == '4' || kept[0] == '5');
  if (!line.empty() && !refusal) kept = line;
  return 0;
}

}  // namespace

SmtpResult RelayMessage(const SmtpServer& server, const std::string& message_file, const std::string& from,
                        const std::string& recipient) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  SmtpResult result;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(message_file.c_str(), "rb"), &std::fclose);
  if (!file) {
    result.answer = "cannot read " + message_file;
    return result;
  }
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    result.answer = "libcurl could not start";
    return result;
  }
  const std::string mail_from = "<" + from + ">";
  const std::string rcpt = "<" + recipient + ">";
  curl_slist* recipients = curl_slist_append(nullptr, rcpt.c_str());
  std::string answer;
  char error[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, server.url.c_str());
  // Only SMTP, never anything a redirect or a URL in the settings could turn it into.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(server.starttls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
  if (!server.user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, server.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, server.password.c_str());
  }
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, mail_from.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadMessageFile);
  curl_easy_setopt(c, CURLOPT_READDATA, file.get());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, server.timeout_seconds);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &KeepAnswer);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &answer);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  const CURLcode code = curl_easy_perform(c);
  long response = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
  curl_slist_free_all(recipients);
  if (code == CURLE_OK) {
    result.outcome = SmtpOutcome::kAccepted;
    result.answer = answer.empty() ? "250" : answer;
    return result;
  }
  // Refused for good is what the server says of the message or a recipient; a refused
  // log-on or missing TLS is the gateway's own setting to mend, and the letter waits.
  const bool setting = code == CURLE_LOGIN_DENIED || code == CURLE_USE_SSL_FAILED;
  result.outcome = response >= 500 && response < 600 && !setting ? SmtpOutcome::kPermanent : SmtpOutcome::kTemporary;
  result.answer = response >= 400 && !answer.empty() ? answer : (error[0] != '\0' ? error : curl_easy_strerror(code));
  return result;
}

}  // namespace cli::internet
