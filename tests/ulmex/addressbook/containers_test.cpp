/*
 * Tests the element containers and CountTree. TEList is a doubly linked list with a cursor
 * (current, curIndex) that may sit before the head at −1 or past the tail at count; its first
 * constructor argument makes it own or borrow its elements. TRefList holds nodes that refer to
 * elements and answers with the referred element. ETree is a view with its own cursor that walks a
 * list, moving Down into sub-lists and Up to parents. A table of cursor cases runs through one
 * parameterized test, which checks the returned element, the cursor and both link directions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "ulmex/addressbook/element_list.h"
#include "ulmex/addressbook/element_tree.h"
#include "ulmex/addressbook/reference_list.h"

namespace ulmex {
namespace {

// An element that knows its number and reports its destruction.
struct Probe : TElement {
  // deaths is optional; when it is given, the destructor counts into it, so tests can see which
  // elements a list deleted.
  Probe(int number_, int* deaths_ = nullptr) : number(number_), deaths(deaths_) {}
  ~Probe() override {
    if (deaths) ++*deaths;
  }
  int number;
  int* deaths;
};

// -1 stands for null, so the expectation tables can name "no element".
int NumberOf(const TElement* element) { return element ? static_cast<const Probe*>(element)->number : -1; }

// Reads the list from head to tail and checks the prev links against that order.
std::vector<int> Order(const TEList& list) {
  std::vector<int> numbers;
  for (const TElement* e = list.head; e; e = e->next) numbers.push_back(NumberOf(e));
  // The backward links must tell the same story.
  std::vector<int> backwards;
  // Walking from the tail and inserting at the front puts the backward walk into head-to-tail
  // order for the comparison.
  for (const TElement* e = list.tail; e; e = e->prev) backwards.insert(backwards.begin(), NumberOf(e));
  EXPECT_EQ(numbers, backwards);
  return numbers;
}

// Puts the cursor at a position: −1 before the head, count after the tail, else Select.
void PlaceCursor(TEList& list, int position) {
  // Select(0) followed by Step(-1) leaves curIndex at -1 with no current element.
  if (position < 0) {
    list.Select(0);
    list.Step(-1);
  } else if (position >= list.count) {
    // Select(count−1) followed by Step(1) leaves curIndex at count, past the tail.
    list.Select(static_cast<int16_t>(list.count - 1));
    list.Step(1);
  } else {
    list.Select(static_cast<int16_t>(position));
  }
}

// One row of the cursor table; its expectations are read after the operation runs.
struct CursorCase {
  const char* what;
  int size;    // the list holds Probes 0..size−1 (owned)
  int cursor;  // where the cursor is put before the operation
  // The operation; `fresh` is a new Probe 99 it may insert. Returns what the operation returned.
  std::function<TElement*(TEList&, Probe* fresh)> operation;
  int returned;  // number of the returned element, −1 for null
  int curIndex;
  int current;  // number of the current element, −1 for null
  std::vector<int> order;
};

// Example: "insert at 0 shifts the cursor" starts on Probe 1 at index 1. Probe 99 goes in at 0, so
// Probe 1 moves to index 2 and the cursor follows it there.
const CursorCase kCursorCases[] = {
    {"insert into empty list makes it head, tail and current", 0, 0,
     [](TEList& l, Probe* p) { return l.Insert(5, p); }, 99, 0, 99, {99}},
    {"insert at -1 appends, cursor stays", 3, 1, [](TEList& l, Probe* p) { return l.Insert(-1, p); }, 99, 1, 1,
     {0, 1, 2, 99}},
    {"insert at count appends, cursor stays", 3, 1, [](TEList& l, Probe* p) { return l.Insert(3, p); }, 99, 1, 1,
     {0, 1, 2, 99}},
    {"insert at 0 shifts the cursor", 3, 1, [](TEList& l, Probe* p) { return l.Insert(0, p); }, 99, 2, 1,
     {99, 0, 1, 2}},
    {"insert above the cursor leaves it", 3, 0, [](TEList& l, Probe* p) { return l.Insert(2, p); }, 99, 0, 0,
     {0, 1, 99, 2}},
    {"insert at the cursor shifts it", 3, 1, [](TEList& l, Probe* p) { return l.Insert(1, p); }, 99, 2, 1,
     {0, 99, 1, 2}},
    {"insert below the cursor shifts it", 3, 2, [](TEList& l, Probe* p) { return l.Insert(1, p); }, 99, 3, 2,
     {0, 99, 1, 2}},
    {"append with the cursor after the tail keeps it after the tail", 3, 3,
     [](TEList& l, Probe* p) { return l.Insert(-1, p); }, 99, 4, -1, {0, 1, 2, 99}},
    {"then stepping back finds the new tail", 3, 3,
     [](TEList& l, Probe* p) {
       // With count 3 the cursor sits at 3. After the append it is at 4, past the new tail, and
       // Step(-1) lands on index 3, Probe 99.
       l.Insert(-1, p);
       l.Step(-1);
       return l.current;
     },
     99, 3, 99, {0, 1, 2, 99}},
    {"insert at 0 with the cursor before the head keeps it there", 3, -1,
     [](TEList& l, Probe* p) { return l.Insert(0, p); }, 99, -1, -1, {99, 0, 1, 2}},
    {"then stepping forward finds the new head", 3, -1,
     [](TEList& l, Probe* p) {
       l.Insert(0, p);
       l.Step(1);
       return l.current;
     },
     99, 0, 99, {99, 0, 1, 2}},
    {"removing the current element moves to its successor", 3, 1,
     [](TEList& l, Probe*) {
       // The successor, Probe 2, takes index 1, so curIndex stays 1.
       l.Remove(1);
       return l.current;
     },
     2, 1, 2, {0, 2}},
    {"removing the current tail moves to its predecessor", 3, 2,
     [](TEList& l, Probe*) {
       l.Remove(2);
       return l.current;
     },
     1, 1, 1, {0, 1}},
    {"removing below the cursor shifts it", 3, 2,
     [](TEList& l, Probe*) {
       l.Remove(0);
       return l.current;
     },
     2, 1, 2, {1, 2}},
    {"removing above the cursor leaves it", 3, 0,
     [](TEList& l, Probe*) {
       l.Remove(2);
       return l.current;
     },
     0, 0, 0, {0, 1}},
    {"removing the head with the cursor after the tail keeps it after the tail", 3, 3,
     [](TEList& l, Probe*) {
       // The cursor at 3 drops to 2, which is again the count, past the tail.
       l.Remove(0);
       return l.current;
     },
     -1, 2, -1, {1, 2}},
    {"remove at -1 does nothing", 3, 1,
     [](TEList& l, Probe*) {
       l.Remove(-1);
       return l.current;
     },
     1, 1, 1, {0, 1, 2}},
    {"remove at count does nothing", 3, 1,
     [](TEList& l, Probe*) {
       l.Remove(3);
       return l.current;
     },
     1, 1, 1, {0, 1, 2}},
    {"removing the only element empties the list", 1, 0,
     [](TEList& l, Probe*) {
       // The list is empty and curIndex stays 0 with no current element.
       l.Remove(0);
       return l.current;
     },
     -1, 0, -1, {}},
    {"at outside the list gives null, cursor stays", 3, 1, [](TEList& l, Probe*) { return l.At(3); }, -1, 1, 1,
     {0, 1, 2}},
    {"at -1 gives null", 3, 1, [](TEList& l, Probe*) { return l.At(-1); }, -1, 1, 1, {0, 1, 2}},
    {"at walks from wherever is nearest", 5, 3, [](TEList& l, Probe*) { return l.At(1); }, 1, 3, 3,
     {0, 1, 2, 3, 4}},
    {"step +1 returns the old current and moves on", 3, 0, [](TEList& l, Probe*) { return l.Step(1); }, 0, 1, 1,
     {0, 1, 2}},
    {"step +1 from the tail leaves the cursor after it", 3, 2, [](TEList& l, Probe*) { return l.Step(1); }, 2, 3, -1,
     {0, 1, 2}},
    {"step +1 after the tail stays there", 3, 3, [](TEList& l, Probe*) { return l.Step(1); }, -1, 3, -1, {0, 1, 2}},
    {"step -1 after the tail returns null and lands on the tail", 3, 3,
     [](TEList& l, Probe*) { return l.Step(-1); }, -1, 2, 2, {0, 1, 2}},
    {"step -1 from the head goes before it", 3, 0, [](TEList& l, Probe*) { return l.Step(-1); }, 0, -1, -1,
     {0, 1, 2}},
    {"step +1 from before the head lands on the head", 3, -1, [](TEList& l, Probe*) { return l.Step(1); }, -1, 0, 0,
     {0, 1, 2}},
    {"step 0 only returns the current element", 3, 1, [](TEList& l, Probe*) { return l.Step(0); }, 1, 1, 1,
     {0, 1, 2}},
    {"step on an empty list returns null", 0, 0, [](TEList& l, Probe*) { return l.Step(1); }, -1, 0, -1, {}},
    {"next moves to the successor", 3, 0, [](TEList& l, Probe*) { return l.Next(); }, 1, 1, 1, {0, 1, 2}},
    {"next at the tail stays on it", 3, 2, [](TEList& l, Probe*) { return l.Next(); }, 2, 2, 2, {0, 1, 2}},
    {"next without a current element does nothing", 3, 3, [](TEList& l, Probe*) { return l.Next(); }, -1, 3, -1,
     {0, 1, 2}},
    {"prev moves to the predecessor", 3, 2, [](TEList& l, Probe*) { return l.Prev(); }, 1, 1, 1, {0, 1, 2}},
    {"prev at the head stays on it", 3, 0, [](TEList& l, Probe*) { return l.Prev(); }, 0, 0, 0, {0, 1, 2}},
    {"prev without a current element does nothing", 3, -1, [](TEList& l, Probe*) { return l.Prev(); }, -1, -1, -1,
     {0, 1, 2}},
    {"first and last do not move the cursor", 3, 1, [](TEList& l, Probe*) { return l.Last(); }, 2, 1, 1, {0, 1, 2}},
    {"select outside the list leaves the cursor", 3, 1, [](TEList& l, Probe*) { return l.Select(3); }, -1, 1, 1,
     {0, 1, 2}},
    {"select-element of an absent element leaves the cursor", 3, 1,
     [](TEList& l, Probe* p) {
       EXPECT_EQ(l.SelectElement(p), -1);
       return l.current;
     },
     1, 1, 1, {0, 1, 2}},
    {"select-element moves the cursor to the element", 3, 0,
     [](TEList& l, Probe*) {
       EXPECT_EQ(l.SelectElement(l.tail), 2);
       return l.current;
     },
     2, 2, 2, {0, 1, 2}},
    {"remove-element of an absent element gives -1", 3, 1,
     [](TEList& l, Probe* p) {
       EXPECT_EQ(l.RemoveElement(p), -1);
       EXPECT_EQ(l.IndexOf(nullptr), -1);
       return l.current;
     },
     1, 1, 1, {0, 1, 2}},
};

class CursorTest : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CursorTest, KeepsTheCursorOnItsElement) {
  const CursorCase& c = GetParam();
  // The first argument 1 makes the list own its elements, so the Probes are deleted with it.
  TEList list(1, nullptr, nullptr);
  for (int i = 0; i < c.size; ++i) list.Insert(-1, new Probe(i));
  // An empty list skips placement, since Select(count−1) would be Select(−1).
  if (c.size > 0) PlaceCursor(list, c.cursor);
  auto fresh = std::make_unique<Probe>(99);
  TElement* returned = c.operation(list, fresh.get());
  // Once the list holds fresh it will delete it, so the unique_ptr lets go; otherwise the
  // unique_ptr frees it.
  if (list.IndexOf(fresh.get()) >= 0) fresh.release();  // the list owns it now

  EXPECT_EQ(NumberOf(returned), c.returned);
  EXPECT_EQ(list.curIndex, c.curIndex);
  EXPECT_EQ(NumberOf(list.current), c.current);
  EXPECT_EQ(Order(list), c.order);
  EXPECT_EQ(list.count, static_cast<int16_t>(c.order.size()));
  // The invariant every case keeps: inside the list, `current` is the element at `curIndex`.
  if (list.curIndex >= 0 && list.curIndex < list.count) {
    EXPECT_EQ(list.current, list.At(list.curIndex));
  }
  // A plain Probe reports kKindElement, and with no current element the kind is 0.
  EXPECT_EQ(list.CurrentKind(), list.current ? kKindElement : 0);
}

// Cases are named by their index in the table.
INSTANTIATE_TEST_SUITE_P(Cases, CursorTest, ::testing::ValuesIn(kCursorCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ListOwnership, RemoveDeletesOnlyWhatAnOwningListHolds) {
  int deaths = 0;
  TEList owning(1, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) owning.Insert(-1, new Probe(i, &deaths));

  // Detach hands the element back without deleting it.
  std::unique_ptr<TElement> detached(owning.Detach(0));
  EXPECT_EQ(NumberOf(detached.get()), 0);
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(owning.owns, 1);
  // An index outside the list detaches nothing.
  EXPECT_EQ(owning.Detach(7), nullptr);

  // After the detach the list holds Probes 1 and 2, and Remove(0) deletes Probe 1.
  owning.Remove(0);
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(Order(owning), std::vector<int>{2});

  // A borrowing list forgets its elements on Clear and leaves them alive.
  TEList borrowing(0, nullptr, nullptr);
  Probe a(10, &deaths), b(11, &deaths);
  borrowing.Insert(-1, &a);
  borrowing.Insert(-1, &b);
  // Clear drops both Probes without deleting them, so deaths is still 1.
  borrowing.Clear();
  EXPECT_EQ(borrowing.count, 0);
  EXPECT_EQ(borrowing.head, nullptr);
  EXPECT_EQ(deaths, 1);
  // Their stale links are overwritten when they are inserted again.
  borrowing.Insert(-1, &b);
  EXPECT_EQ(Order(borrowing), std::vector<int>{11});
  // The list is emptied again because a and b, declared after it, are destroyed before it.
  borrowing.Clear();
}

TEST(ListOwnership, DestroyingAnOwningListDestroysItsTree) {
  int deaths = 0;
  {
    TEList root(1, nullptr, nullptr);
    auto* sub = new TEList(1, &root, nullptr);
    sub->Insert(-1, new Probe(1, &deaths));
    sub->Insert(-1, new Probe(2, &deaths));
    root.Insert(-1, sub);
    root.Insert(-1, new Probe(3, &deaths));
  }
  // The root deletes sub, sub deletes Probes 1 and 2, and the root deletes Probe 3: three in all.
  EXPECT_EQ(deaths, 3);
}

TEST(ListLimits, AFullListRefusesMoreElements) {
  TEList list(1, nullptr, nullptr);
  // Each insert up to kMaxCount succeeds.
  for (int i = 0; i < TEList::kMaxCount; ++i) ASSERT_NE(list.Insert(-1, new TElement), nullptr);
  TElement extra;
  EXPECT_EQ(list.Insert(-1, &extra), nullptr);
  // The full list refuses at either end and returns null, leaving the local extra untouched.
  EXPECT_EQ(list.Insert(0, &extra), nullptr);
  EXPECT_EQ(list.count, TEList::kMaxCount);
  // A null element is refused.
  EXPECT_EQ(list.Insert(0, nullptr), nullptr);
}

TEST(CountTree, CountsEveryDepthOrOnlyTheDirectSubLists) {
  TEList root(1, nullptr, nullptr);
  auto* a = new TEList(1, &root, nullptr);
  auto* b = new TEList(1, a, nullptr);
  b->Insert(-1, new TElement);
  b->Insert(-1, new TElement);
  a->Insert(-1, b);
  a->Insert(-1, new TElement);
  root.Insert(-1, a);
  root.Insert(-1, new TElement);
  // The cursor is set here to check that counting leaves it alone.
  root.Select(1);

  // root: a and a leaf (2); a: b and a leaf (2); b: two leaves (2).
  EXPECT_EQ(CountTree(&root, 0), 6);
  // Mode 1 counts only direct sub-lists: root has one, a, and a has one, b.
  EXPECT_EQ(CountTree(&root, 1), 1);
  EXPECT_EQ(CountTree(a, 1), 1);
  EXPECT_EQ(root.curIndex, 1);
}

TEST(CountTree, CountsTreesLargerThanOneListCanBe) {
  TEList root(1, nullptr, nullptr);
  for (int i = 0; i < 2; ++i) {
    auto* sub = new TEList(1, &root, nullptr);
    for (int j = 0; j < 20000; ++j) sub->Insert(-1, new TElement);
    root.Insert(-1, sub);
  }
  // Two sub-lists plus 20000 elements in each gives 40002, more than the int16_t count of a single
  // list can hold.
  EXPECT_EQ(CountTree(&root, 0), 40002);
}

TEST(RefList, ShowsTheReferredElementsAndOwnsItsNodes) {
  int deaths = 0;
  Probe a(1, &deaths), b(2, &deaths);
  {
    TRefList refs(0, nullptr, nullptr);
    EXPECT_EQ(refs.kind, kKindRefList);
    // Insert and the lookups answer with the referred element, not the node holding it.
    EXPECT_EQ(refs.Insert(-1, &a), &a);
    EXPECT_EQ(refs.Insert(0, &b), &b);
    EXPECT_EQ(refs.At(0), &b);
    EXPECT_EQ(refs.First(), &b);
    EXPECT_EQ(refs.Last(), &a);
    EXPECT_EQ(refs.IndexOf(&a), 1);
    EXPECT_EQ(refs.SelectElement(&a), 1);
    EXPECT_EQ(refs.CurrentKind(), kKindElement);
    // The cursor is on a at index 1, so Prev moves to b.
    EXPECT_EQ(refs.Prev(), &b);
    // Step(1) returns the current element, b, and then moves on.
    EXPECT_EQ(refs.Step(1), &b);
    // An index outside the list gives null.
    EXPECT_EQ(refs.Select(5), nullptr);

    // Detach hands out the node, which refers to the element.
    std::unique_ptr<TElement> node(refs.DetachElement(&b));
    ASSERT_NE(node, nullptr);
    // RefOf follows the node to the element it refers to.
    EXPECT_EQ(RefOf(node.get()), &b);
    refs.Remove(0);  // a borrowing list drops the node only
    EXPECT_EQ(refs.count, 0);
    refs.Insert(-1, &a);
  }
  // The borrowing list deleted only its nodes, never a or b.
  EXPECT_EQ(deaths, 0);

  // An owning reference list deletes the referred elements. Remove deletes Probe 3, Clear deletes
  // Probes 4 and 5, and Probe 6 goes when the list is destroyed.
  TRefList owning(1, nullptr, nullptr);
  owning.Insert(-1, new Probe(3, &deaths));
  owning.Insert(-1, new Probe(4, &deaths));
  owning.Insert(-1, new Probe(5, &deaths));
  owning.Remove(0);
  EXPECT_EQ(deaths, 1);
  owning.Clear();
  EXPECT_EQ(deaths, 3);
  owning.Insert(-1, new Probe(6, &deaths));
}

TEST(ETree, WalksAViewWithItsOwnCursorAndMovesUpAndDown) {
  TEList root(1, nullptr, nullptr);
  auto* sub = new TEList(1, &root, nullptr);
  sub->Insert(-1, new Probe(10));
  sub->Insert(-1, new Probe(11));
  root.Insert(-1, new Probe(1));
  root.Insert(-1, sub);
  root.Select(0);

  // The view starts on the head of root and keeps a cursor separate from the list's own.
  ETree view(&root);
  EXPECT_EQ(view.kind, kKindList);
  EXPECT_EQ(view.root, &root);
  EXPECT_EQ(view.count, 2);
  // Step(1) returns the head, Probe 1, and moves the view onto sub, which is a list.
  EXPECT_EQ(view.Step(1), root.head);
  EXPECT_EQ(view.CurrentKind(), kKindList);
  EXPECT_EQ(root.curIndex, 0);  // the list's own cursor does not move

  // Down enters the list under the view's cursor and puts the view on its head, Probe 10.
  ASSERT_EQ(view.Down(), 1);
  EXPECT_EQ(view.list, sub);
  EXPECT_EQ(NumberOf(view.current), 10);
  EXPECT_EQ(view.Down(), 0);  // a leaf is no list
  EXPECT_EQ(NumberOf(view.Next()), 11);
  EXPECT_EQ(view.IndexOf(sub->tail), 1);
  EXPECT_EQ(view.SelectElement(sub->head), 0);

  // Changes go to the list and put the view back on its head.
  view.Insert(-1, new Probe(12));
  // The insert lands in sub, and the view's count follows it.
  EXPECT_EQ(sub->count, 3);
  EXPECT_EQ(view.count, 3);
  EXPECT_EQ(view.curIndex, 0);
  // Removes Probe 10 from the list 10, 11, 12, and the view lands on 11.
  view.Remove(0);
  EXPECT_EQ(Order(*sub), (std::vector<int>{11, 12}));
  EXPECT_EQ(NumberOf(view.current), 11);

  ASSERT_EQ(view.Up(), 1);
  EXPECT_EQ(view.list, &root);
  // At the root there is nothing above, so Up returns 0.
  EXPECT_EQ(view.Up(), 0);

  // A view over null has no elements, so Step and Insert both give null.
  ETree empty(nullptr);
  EXPECT_EQ(empty.count, 0);
  EXPECT_EQ(empty.Step(1), nullptr);
  EXPECT_EQ(empty.Insert(-1, nullptr), nullptr);
}

TEST(ETree, DetachThroughTheViewLeavesTheElementAlive) {
  int deaths = 0;
  TEList owning(1, nullptr, nullptr);
  owning.Insert(-1, new Probe(1, &deaths));
  owning.Insert(-1, new Probe(2, &deaths));
  ETree view(&owning);
  // Detaching through the view takes the element out of the owning list without deleting it.
  std::unique_ptr<TElement> detached(view.Detach(0));
  EXPECT_EQ(NumberOf(detached.get()), 1);
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(owning.count, 1);
  EXPECT_EQ(view.count, 1);
}

TEST(ETree, OverAReferenceListShowsTheReferredElements) {
  Probe a(1), b(2);
  TRefList refs(0, nullptr, nullptr);
  refs.Insert(-1, &a);
  refs.Insert(-1, &b);
  // Over a reference list, the view answers with the referred elements.
  ETree view(&refs);
  EXPECT_EQ(view.First(), &a);
  EXPECT_EQ(view.Last(), &b);
  EXPECT_EQ(view.CurrentKind(), kKindElement);
  EXPECT_EQ(view.Step(1), &a);
  EXPECT_EQ(view.Select(1), &b);
  EXPECT_EQ(view.At(0), &a);
  EXPECT_EQ(view.SelectElement(&a), 0);
  EXPECT_EQ(view.current, refs.head);  // the view's cursor is on the node
}

}  // namespace
}  // namespace ulmex
