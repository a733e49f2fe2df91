// The listing as a client sees it: a workstation logged on to a post office whose user box
// and MAIL.BOX are the input (the box, the separator, MAIL.BOX), listed through the public
// API by the plain mail client (type 1) and by the post office's own client (type 4, which
// sees the recipients), for incoming mail and sent items, with and without reopening.
// Every listing ends with exactly one end mark, lists no more envelopes than the box holds
// entries, and every envelope it hands out is whole (texts terminated, arrays consistent).
#include <cstring>
#include <memory>
#include <string>

#include "fixtures/post_office.h"
#include "fuzz_support.h"
#include "platform/window.h"
#include "ulmex/ulmex.h"

namespace {

using namespace platform;

int g_listed = 0;
int g_end_marks = 0;

size_t Touch(const char* text) { return text ? std::strlen(text) : 0; }

void CheckAddress(const EMADDRESSITEM& item) {
  Touch(item.address);
  Touch(item.name);
}

LRESULT ClientProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != EMLM_ENVELOPE) return DefWindowProc(hwnd, message, wparam, lparam);
  auto* envelope = reinterpret_cast<EMENVELOPE*>(lparam);
  if (envelope == nullptr) {
    ++g_end_marks;
    return 0;
  }
  ++g_listed;
  FUZZ_CHECK(envelope->referenceLength <= EML_REFERENCE_MAX);
  CheckAddress(envelope->sender);
  Touch(envelope->subject);
  if (const EMFILEITEMARRAY* files = envelope->files) {
    FUZZ_CHECK(files->count >= 0 && files->count <= files->capacity);
    for (int i = 0; i < files->count; ++i) {
      FUZZ_CHECK(files->items[i] != nullptr);
      Touch(files->items[i]->name);
      Touch(files->items[i]->storedFile);
    }
  }
  if (const EMADDRESSITEMARRAY* recipients = envelope->recipients) {
    FUZZ_CHECK(recipients->count >= 0 && recipients->count <= recipients->capacity);
    for (int i = 0; i < recipients->count; ++i) {
      FUZZ_CHECK(recipients->items[i] != nullptr);
      CheckAddress(*recipients->items[i]);
    }
  }
  EMLFREEENVELOPE(envelope);  // a listed envelope belongs to the client
  return 1;
}

struct Client {
  std::unique_ptr<fixtures::Workstation> workstation;
  HWND window = 0;
  uint16_t plain = 0, own = 0;
};

Client& TheClient() {
  static Client client = [] {
    // The fake clock and the headless backend; the workstation's files go to tmpfs too.
    setenv("TMPDIR", fuzz::Scratch::Get().root().parent_path().c_str(), 1);
    Client c;
    fixtures::WorkstationSpec spec;
    spec.post_office.node = "AAA";
    spec.post_office.users = {{.name = "IVANOV", .password = "SECRET"}, {.name = "PETROV", .password = "PW"}};
    spec.post_office.boxes = {"IVANOV", "PETROV"};
    spec.name = "ivanov";
    spec.password = "secret";
    c.workstation = std::make_unique<fixtures::Workstation>(spec);
    WNDCLASS wc{};
    wc.lpfnWndProc = ClientProc;
    wc.lpszClassName = "ListingFuzzClient";
    FUZZ_CHECK(RegisterClass(&wc) != 0);
    c.window = CreateWindow("ListingFuzzClient", "client", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    const std::string ini = c.workstation->qzwmail_ini_dos();
    c.plain = EMLGlobalStart(c.window, ini.c_str(), 1, nullptr);
    c.own = EMLGlobalStart(c.window, ini.c_str(), 4, nullptr);
    FUZZ_CHECK(c.plain != 0 && c.own != 0);
    FUZZ_CHECK(EMLConnect(c.plain, 1) == 0 && EMLConnect(c.own, 1) == 0);
    return c;
  }();
  return client;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Client& client = TheClient();
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view box = fuzz::TakePart(rest);
  const std::string_view mail_box = fuzz::TakePart(rest);
  const auto dir = client.workstation->post_office().mail_dir_host();

  for (uint16_t session : {client.plain, client.own}) {
    for (uint16_t box_kind : {EML_BOX_USER, EML_BOX_SENT}) {
      for (uint16_t reopen : {0, 1}) {
        // Written afresh each time: a listing may mark what it found damaged.
        fuzz::Scratch::Write(dir / "IVANOV.BOX", box);
        fuzz::Scratch::Write(dir / "MAIL.BOX", mail_box);
        g_listed = g_end_marks = 0;
        EMLGetEnvelopeHeader(session, box_kind, reopen);
        FUZZ_CHECK(g_end_marks == 1);
        FUZZ_CHECK(static_cast<size_t>(g_listed) <= box.size() / 13);
      }
    }
  }
  return 0;
}
