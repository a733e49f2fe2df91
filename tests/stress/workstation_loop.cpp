#include "workstation_loop.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>

#include "journal.h"
#include "mailbox_files.h"
#include "platform/codepage.h"
#include "tool_process.h"

namespace stress {
namespace {

namespace fs = std::filesystem;

// One ulmex command may wait for locks held by the others; a hang is reported, not waited out.
constexpr auto kCommandLimit = std::chrono::seconds(40);

struct FileKind {
  const char* name;  // name on the sender's machine
  uint32_t min_size, max_size;
  bool compressible;
};

// >= 600 bytes is packed with the default settings unless the name is Cyrillic or the
// extension says it is packed already.
const FileKind kFileKinds[] = {
    {"квартальный отчёт.dat", 600, 5000, true},          // Cyrillic and long: stored plain
    {"Протокол.txt", 20, 500, true},                     // Cyrillic and small
    {"a rather long report name.txt", 600, 8000, true},  // long name, packed
    {"archive.zip", 600, 4000, false},                   // plain by its extension
    {"data.bin", 600, 3000, true},                       // packed
    {"README", 600, 2000, true},                         // no extension, packed
    {"note.txt", 10, 400, true},                         // small: plain
};

std::string Content(std::mt19937_64& random, const std::string& token, const FileKind& kind) {
  const uint32_t size = kind.min_size + static_cast<uint32_t>(random() % (kind.max_size - kind.min_size + 1));
  std::string bytes = "[" + token + "] " + kind.name + "\n";
  static const char kWords[] = "почта письмо файл mail box node ";
  while (bytes.size() < size) {
    if (kind.compressible)
      bytes += kWords[random() % (sizeof kWords - 1)];
    else
      bytes += static_cast<char>(random() & 0xFF);
  }
  bytes.resize(std::max<size_t>(size, bytes.find('\n') + 1));
  return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class Workstation {
 public:
  explicit Workstation(const LoopSettings& settings)
      : s_(settings),
        random_(settings.seed ^ (0x9E3779B97F4A7C15ull * static_cast<uint64_t>(settings.workstation.index + 1)) ^
                (static_cast<uint64_t>(settings.incarnation) << 40)),
        journal_(settings.workstation.journal) {}

  void Settle() {
    Send({s_.workstation.address});
    ListAndTake();
  }

  void Run() {
    journal_.Line({"start", s_.workstation.box_name, std::to_string(s_.incarnation)});
    while (std::chrono::steady_clock::now() < s_.deadline) {
      if (random_() % 10 < 4)
        Send();
      else
        ListAndTake();
    }
  }

 private:
  // In a round with kills, now and then a command is killed after a short random time, at
  // whatever step it has reached (ToolResult::timed_out then tells).
  std::chrono::milliseconds Limit(uint32_t one_in, uint32_t longest_ms, uint32_t shortest_ms = 5) {
    if (!s_.kill_commands || random_() % one_in != 0) return kCommandLimit;
    return std::chrono::milliseconds(shortest_ms + random_() % longest_ms);
  }

  ToolResult Ulmex(const std::vector<std::string>& args, std::chrono::milliseconds limit = kCommandLimit) {
    ToolResult run = RunTool("ulmex", args, s_.workstation.machine_root, s_.workstation.scratch, limit);
    // A sanitizer's report would otherwise pass for an ordinary exit status 1.
    if (run.err.find("Sanitizer") != std::string::npos || run.err.find("runtime error:") != std::string::npos)
      journal_.Line({"fault", args[0], OneField(ErrorSummary(run.err))});
    return run;
  }
  // The exit status; -1 for a program that did not exit, -2 for one killed after the limit.
  static std::string Status(const ToolResult& run) { return std::to_string(run.timed_out ? -2 : run.status); }


  void Send() {
    std::vector<std::string> to = s_.addresses;
    std::shuffle(to.begin(), to.end(), random_);
    to.resize(1 + random_() % std::min<size_t>(3, to.size()));
    if (random_() % 10 < 4) to.push_back(StressWorld::kRemoteAddress);
    Send(to);
  }

  void Send(const std::vector<std::string>& to) {
    const std::string token = "W" + std::to_string(s_.workstation.index + 1) + "-" + std::to_string(s_.incarnation) +
                              "-" + std::to_string(++sequence_);

    const fs::path dir = s_.workstation.outbox / token;
    fs::create_directories(dir);
    std::vector<const FileKind*> kinds;
    for (const FileKind& kind : kFileKinds) kinds.push_back(&kind);
    std::shuffle(kinds.begin(), kinds.end(), random_);
    kinds.resize(random_() % 4);

    std::vector<std::string> args = {"send"};
    std::string to_field;
    for (const std::string& address : to) {
      args.insert(args.end(), {"--to", address});
      to_field += (to_field.empty() ? "" : ",") + address;
    }
    args.insert(args.end(),
                {"--subject", "Письмо [" + token + "] с вложениями: проверка", "--text", LetterText(token)});
    std::vector<std::string> line = {"send", token, to_field};
    const std::string text = LetterTextFile(token);
    line.push_back(std::string("QZMAIL.TXT|") + std::to_string(text.size()) + "|" + ContentHash(text));
    for (const FileKind* kind : kinds) {
      const std::string bytes = Content(random_, token, *kind);
      WriteFile(dir / kind->name, bytes);
      args.push_back((dir / kind->name).string());
      line.push_back(std::string(kind->name) + "|" + std::to_string(bytes.size()) + "|" + ContentHash(bytes));
    }
    journal_.Line(line);
    const auto limit = Limit(6, 1500);
    const ToolResult run = Ulmex(args, limit);
    if (run.timed_out && limit < kCommandLimit)
      journal_.Line({"killed", "send", token});
    else
      journal_.Line({"sent", token, Status(run), OneField(run.status == 0 ? "" : ErrorSummary(run.err))});
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  void ListAndTake() {
    const ToolResult listed = Ulmex({"list", "--json"});
    nlohmann::json envelopes = nlohmann::json::array();
    if (listed.status == 0) envelopes = nlohmann::json::parse(listed.out, nullptr, false);
    if (envelopes.is_discarded() || !envelopes.is_array()) envelopes = nlohmann::json::array();
    journal_.Line({"list", Status(listed), std::to_string(envelopes.size()),
                   OneField(listed.status == 0 ? "" : ErrorSummary(listed.err))});
    if (envelopes.empty()) return;
    const nlohmann::json& chosen = envelopes[random_() % envelopes.size()];
    const std::string entry = std::to_string(chosen.value("entryPosition", -1));
    const std::string token = FindToken(chosen.value("subject", ""));
    const std::string op = random_() % 10 < 7 ? "receive" : "delete";
    journal_.Line({"try", op, token, entry});
    // A delete is over within a few milliseconds: it is cut early or never. A receive keeps
    // the library's own delivery (--raw), which the audit compares byte for byte.
    const auto limit = op == "receive" ? Limit(4, 400) : Limit(2, 6, 1);
    const ToolResult run = op == "receive"
                               ? Ulmex({"receive", "--raw", "--entry", entry, "--into", s_.workstation.inbox.string()}, limit)
                               : Ulmex({"delete", "--entry", entry}, limit);
    if (run.timed_out && limit < kCommandLimit) {
      journal_.Line({"killed", op, token});
      return;
    }
    std::vector<std::string> line = {"done", op, token, Status(run),
                                     OneField(run.status == 0 ? "" : ErrorSummary(run.err))};
    if (op == "receive") AddReceivedFiles(run.out, token, line);
    journal_.Line(line);
  }

  // The "  NAME  PATH" lines of ulmex receive under its "received" line of the letter: each
  // file is entered with its size and hash. (A receive also hands over a letter that a
  // receive cut off before had taken, under a "received" line of its own.) The files stay:
  // every later receive must find names of its own beside them.
  static void AddReceivedFiles(const std::string& out, const std::string& token, std::vector<std::string>& line) {
    size_t from = 0;
    bool ours = false;
    for (size_t end; (end = out.find('\n', from)) != std::string::npos; from = end + 1) {
      const std::string text = out.substr(from, end - from);
      if (text.rfind("received ", 0) == 0) ours = FindToken(text) == token;
      if (!ours || text.rfind("  ", 0) != 0) continue;
      const size_t gap = text.find("  ", 2);
      if (gap == std::string::npos) continue;
      const std::string name = text.substr(2, gap - 2), path = text.substr(gap + 2);
      std::error_code error;
      const bool present = fs::is_regular_file(path, error);
      const std::string bytes = present ? ReadBytes(path) : "";
      line.push_back(OneField(name) + "|" + std::to_string(bytes.size()) + "|" +
                     (present ? ContentHash(bytes) : "missing") + "|" + OneField(path));
    }
  }

  const LoopSettings& s_;
  std::mt19937_64 random_;
  JournalWriter journal_;
  int sequence_ = 0;
};

}  // namespace

std::string FindToken(const std::string& text) {
  static const std::regex kToken("\\[(W[0-9]+-[0-9]+-[0-9]+)\\]");
  std::smatch match;
  return std::regex_search(text, match, kToken) ? match[1].str() : std::string();
}

std::string LetterText(const std::string& token) { return "Здравствуйте!\nПисьмо [" + token + "] пришло целым.\n"; }

std::string LetterTextFile(const std::string& token) {
  std::string text;
  for (char c : LetterText(token)) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return platform::cp866(text);
}

void RunWorkstationLoop(const LoopSettings& settings) { Workstation(settings).Run(); }

void RunSettling(const LoopSettings& settings) { Workstation(settings).Settle(); }

}  // namespace stress
