// Internet messages of a letter with a 20 MB file: written (MIME, base64, streamed from the
// file) as receive --maildir and the gateway write them, and read back (parsed, the part
// decoded into a file) as sendmail and deliver read them; beside a plain copy of the
// message's bytes. Counters: bytes per second of the attached file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tools/cli/internet/message_reader.h"
#include "tools/cli/internet/message_writer.h"

namespace {

constexpr size_t kFileSize = 20u << 20;

struct Setup {
  std::filesystem::path dir;
  cli::internet::LetterMessage letter;
  std::string message;

  Setup() {
    char pattern[] = "/tmp/mail_message_bench.XXXXXX";
    dir = mkdtemp(pattern);
    std::mt19937 random(20);
    std::string bytes(kFileSize, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    std::ofstream(dir / "file.bin", std::ios::binary) << bytes;
    std::ofstream(dir / "text.txt", std::ios::binary) << "\x8f\xe0\xa8\xa2\xa5\xe2\r\n";  // "Привет" in 866
    letter.subject = "Отчёт";
    letter.from = {"Иван Иванов", "ivanov@aaa.example.org"};
    letter.to = {{"", "petrov@aaa.example.org"}};
    letter.stamp = {13, 12, 126, 11, 50, 34};
    letter.message_id = "ulmex.20261213115034.ivanov.aaa@aaa.example.org";
    letter.text_file = (dir / "text.txt").string();
    letter.attachments = {{"Отчёт 1.BIN", (dir / "file.bin").string()}};
    message = (dir / "message.eml").string();
    Write();
  }
  ~Setup() { std::filesystem::remove_all(dir); }

  bool Write() const {
    const int fd = ::open(message.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string error;
    const bool written = cli::internet::WriteLetterMessage(letter, fd, cli::internet::LineEnds::kUnix, error);
    ::close(fd);
    return written;
  }
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

void BM_WriteMessage(benchmark::State& state) {
  const Setup& setup = TheSetup();
  for (auto _ : state)
    if (!setup.Write()) state.SkipWithError("the message was not written");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_WriteMessage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadMessage(benchmark::State& state) {
  const Setup& setup = TheSetup();
  const std::filesystem::path parts = setup.dir / "parts";
  for (auto _ : state) {
    std::filesystem::remove_all(parts);
    const cli::internet::ReadMessage read = cli::internet::ReadInternetMessage(setup.message, parts.string());
    if (read.attachments.size() != 1) state.SkipWithError("the file was not read back");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_ReadMessage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the message's bytes copied as they are.
void BM_CopyMessage(benchmark::State& state) {
  const Setup& setup = TheSetup();
  const std::filesystem::path copy = setup.dir / "copy.eml";
  for (auto _ : state) std::filesystem::copy_file(setup.message, copy, std::filesystem::copy_options::overwrite_existing);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_CopyMessage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
