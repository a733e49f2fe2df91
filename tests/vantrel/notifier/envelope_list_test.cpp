// The list lines built from envelopes, their kinds, the cover skip and the owner drawing.
#include <cstring>

#include "common/envelope_records.h"
#include "tests/vantrel/notifier_fixture.h"
#include "vantrel/envelope_list.h"

namespace vantrel_test {
namespace {

using namespace platform;
using namespace envelope_records;

TEST(DocumentNumber, IsTheNumberAfterTheFirstTag) {
  const struct {
    const char* subject;
    int number;
  } cases[] = {
      {"@#002 Приказ", 2}, {"@#1", 1},       {"Без метки", 1},  {"@#abc", 0},       {"", 1},
      {"до @#045 и @#007", 45}, {"@#12345", 123}, {"@#", 0}, {"@#9x", 9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vantrel::DocumentNumber(cp1251(c.subject).c_str()), c.number) << c.subject;
  }
  EXPECT_EQ(vantrel::DocumentNumber(nullptr), 1);
}

TEST(EnvelopeLine, FormatsSenderStampAndSubject) {
  EMENVELOPE envelope = {};
  char sender[] = "IVANOV.AAA";
  char subject[] = "@#002     Title";
  envelope.sender.address = sender;
  envelope.subject = subject;
  const uint8_t stamp[6] = {5, 3, 95, 9, 7, 0};
  std::memcpy(envelope.stamp, stamp, 6);
  EXPECT_EQ(vantrel::EnvelopeLine(envelope, vantrel::kMailEnvelope), "IVANOV.AAA\t5/3/95 09:07\t@#002     Title");
  EXPECT_EQ(vantrel::EnvelopeLine(envelope, vantrel::kDocumentEnvelope), "IVANOV.AAA\t5/3/95 09:07\tTitle");
  char short_subject[] = "@#002";
  envelope.subject = short_subject;
  EXPECT_EQ(vantrel::EnvelopeLine(envelope, vantrel::kDocumentEnvelope), "IVANOV.AAA\t5/3/95 09:07\t");
  // Bytes of the stamp print as signed numbers; a missing sender or subject prints empty.
  envelope.stamp[0] = 200;
  envelope.sender.address = nullptr;
  envelope.subject = nullptr;
  EXPECT_EQ(vantrel::EnvelopeLine(envelope, vantrel::kMailEnvelope), "\t-56/3/95 09:07\t");
  // Years count from 1900 and show in two digits: 2000 and 2005 too, and 2028 and later
  // (128 and up) never negative.
  const struct {
    uint8_t stored;
    const char* shown;
  } years[] = {{126, "26"}, {100, "00"}, {105, "05"}, {128, "28"}, {255, "55"}, {0, "00"}};
  for (const auto& y : years) {
    envelope.stamp[2] = y.stored;
    EXPECT_EQ(vantrel::EnvelopeLine(envelope, vantrel::kMailEnvelope), std::string("\t-56/3/") + y.shown + " 09:07\t");
  }
  envelope.stamp[2] = 95;
  // A very long subject is cut to the 300-byte line.
  std::string long_subject(1000, 'x');
  envelope.subject = long_subject.data();
  EXPECT_EQ(vantrel::EnvelopeLine(envelope, vantrel::kMailEnvelope).size(), 299u);
}

// Envelopes as the library hands them out, straight to the main window.
class EnvelopeMessages : public NotifierTest {
 protected:
  void SetUp() override {
    NotifierTest::SetUp();
    Start();
  }
  LRESULT Send(const std::string& sender, const std::string& subject_utf8, uint8_t day) {
    EMENVELOPE* envelope = NewEnvelope();
    envelope->sender.address = CopyText(sender.c_str());
    envelope->subject = CopyText(cp866(subject_utf8).c_str());
    envelope->stamp[0] = day, envelope->stamp[1] = 1, envelope->stamp[2] = 126;
    const LRESULT result =
        SendMessage(vantrel::Notifier().main_window, EMLM_ENVELOPE, 0, reinterpret_cast<LPARAM>(envelope));
    FreeEnvelope(envelope);  // the library is not loaded here: the test keeps its envelope
    return result;
  }
};

TEST_F(EnvelopeMessages, AddsKindsSkipsCoversAndSortsBySender) {
  EXPECT_EQ(Send("ZAITSEV.AAA", "Первое", 1), 1);
  EXPECT_EQ(Send("BORISOV.AAA", "@#002     Договор", 9), 1);
  EXPECT_EQ(Send("BORISOV.AAA", "@#002     Конверт для документооборота", 2), 1);
  EXPECT_EQ(Send("ANTONOV.AAA", "Конверт для документооборота", 3), 1);
  EXPECT_EQ(SendMessage(vantrel::Notifier().main_window, EMLM_ENVELOPE, 0, 0), 0);  // end mark
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::make_pair(std::string("ANTONOV.AAA\t3/1/26 00:00\tКонверт для документооборота"), 1));
  EXPECT_EQ(lines[1], std::make_pair(std::string("BORISOV.AAA\t9/1/26 00:00\tДоговор"), 2));
  EXPECT_EQ(lines[2], std::make_pair(std::string("ZAITSEV.AAA\t1/1/26 00:00\tПервое"), 1));
  EXPECT_EQ(vantrel::ThePoll().listed, 3);
}

TEST_F(EnvelopeMessages, DrawsColumnsInKindColoursAndNothingBeyondTheEnd) {
  Send("BORISOV.AAA", "@#002     Договор", 9);
  Send("IVANOV.AAA", "Письмо", 1);
  const HWND list = vantrel::Notifier().list_box;
  SendMessage(list, LB_SETCURSEL, 5, 0);  // no current line
  const HDC dc = GetDC(list);
  auto draw = [&](UINT index, UINT action) {
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = vantrel::kEnvelopeList;
    item.itemID = index;
    item.itemAction = action;
    item.hwndItem = list;
    item.hDC = dc;
    item.rcItem = {0, 0, 400, 16};
    clear_drawing_record(list);
    SendMessage(vantrel::Notifier().panel, WM_DRAWITEM, vantrel::kEnvelopeList, reinterpret_cast<LPARAM>(&item));
    return drawn_texts(list);
  };
  const auto document = draw(0, ODA_DRAWENTIRE);
  ASSERT_EQ(document.size(), 3u);
  EXPECT_EQ(document[0], "BORISOV.AAA");
  EXPECT_EQ(document[1], "9/1/26 00:00");
  EXPECT_EQ(document[2], cp1251("Договор"));
  std::vector<COLORREF> colours;
  for (const auto& call : drawing_record(list))
    if (call.op == DrawCall::Op::Text) colours.push_back(call.color);
  EXPECT_EQ(colours, (std::vector<COLORREF>{RGB(0, 128, 0), RGB(128, 0, 0), RGB(0, 0, 128)}));
  const auto mail = draw(1, ODA_DRAWENTIRE);
  ASSERT_EQ(mail.size(), 3u);
  for (const auto& call : drawing_record(list))
    if (call.op == DrawCall::Op::Text) {
      EXPECT_EQ(call.color, RGB(0, 0, 0));
    }
  EXPECT_TRUE(draw(2, ODA_DRAWENTIRE).empty());
  EXPECT_TRUE(draw(static_cast<UINT>(-1), ODA_DRAWENTIRE).empty());
  ReleaseDC(list, dc);

  MEASUREITEMSTRUCT measure = {};
  measure.CtlType = ODT_LISTBOX;
  SendMessage(vantrel::Notifier().panel, WM_MEASUREITEM, vantrel::kEnvelopeList, reinterpret_cast<LPARAM>(&measure));
  EXPECT_GE(measure.itemHeight, static_cast<UINT>(GetSystemMetrics(SM_CYICON) / 2 + 2));
}

}  // namespace
}  // namespace vantrel_test
