// The in-memory address dictionary: four owning lists of records (individual addressees,
// external addressees, groups, gateways) and the group tree that shows them.
//
// The tree: the root node refers to a record of its own ("*", id 0, in no list). Under the root
// hang one node per top-level group, one node per gateway and one leaf per individual
// addressee; under a group's node its sub-group nodes and member leaves; under a gateway's
// node a leaf per external addressee. The tree only refers to records; the lists own them.
//
// Lookups go through the lists' indexes and the records' tracked places in the tree, and give
// what a walk of the lists or the tree in order would give. They rely on one rule the
// dictionary's users keep: every record the tree refers to is in one of the four lists (or is
// the root's record), and the tree is built of TKnot nodes and TXReference leaves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ulmex/addressbook/address_list.h"
#include "ulmex/addressbook/address_records.h"
#include "ulmex/addressbook/group_knot.h"

namespace ulmex {

class TAdrDictionary : public TElement {
 public:
  // An empty dictionary: empty lists and a tree of the root alone.
  TAdrDictionary();
  ~TAdrDictionary() override;

  // Nonzero when the dictionary differs from its file and is due to be saved.
  int16_t modified = 0;
  // Record counts as of the last RecountRecords (done before every save).
  int32_t individualCount = 0;
  int32_t externalCount = 0;
  int32_t groupCount = 0;
  int32_t gatewayCount = 0;
  void RecountRecords();

  // The record the root of the tree stands for ("*", group kind, id 0); in no list.
  TBaseAdr rootRecord;
  TAdrList individuals;  // and, from a file, records of any kind the other lists do not take
  TAdrList externals;
  TAdrList groups;
  TAdrList gateways;
  TKnot tree;

  // The user's own post-office node (3 characters): a record whose host begins with a blank
  // stands for it.
  void SetOwnNode(std::string_view host);

  // Lookups. Name, host and address comparisons ignore the case of Latin letters only.
  // The first individual addressee with the name and host, or with the name and a host that
  // begins with a blank when the host is the own node.
  TAddresse* FindAddressee(const char* name, const char* host) const;
  // The same search over the gateways.
  TAddresse* FindGateway(const char* name, const char* host) const;
  // The first external addressee whose address equals the text over at most 232 characters.
  TExtAddresse* FindExternal(const char* address) const;
  // The first group, then gateway, whose description is exactly the text.
  TBaseAdr* FindGroupRecord(const char* text) const;
  // The node of that record (FindKnot of its id; when that finds a group that merely lists
  // the record, the record's own node), or null.
  TEList* FindGroup(const char* text);
  // The first node of the tree that stands for the record, or null.
  TEList* OwnNode(TBaseAdr* record);
  // FindKnot (tree, id), answered from the indexes when the id is shown in one place only.
  TEList* FindKnot(int32_t id);
  // Largest id over the four lists, 0 when they are empty (the value the files' headers
  // carry). New records take their ids from NewId, not from MaxId + 1: an id is never given
  // again while the dictionary is loaded, not even after its record was deleted.
  int32_t MaxId() const;
  // The id for a new record: one above every id the dictionary held or gave since it was
  // built, and above the high-water mark it was given (RaiseHighWater). 0 when the ids are
  // used up. Programs that share the dictionary's files take ids through
  // SharedDictionary::NewId, which orders them among the programs.
  int32_t NewId();
  // Ids up to the mark are taken (by another program, or by this one before a reload).
  void RaiseHighWater(int32_t mark);
  // The highest id given or seen so far.
  int32_t HighWater() const;

  // Building the tree from the stored links (group id, member id), in their order. Returns
  // false when the link names a group or a member the dictionary does not hold: the reading
  // of links stops there. A sub-group first shown at the top is moved under the group.
  bool LinkMember(int32_t groupId, int32_t memberId);
  // After the links: a top-level node for every group still without one, a root leaf for
  // every individual addressee, and a node for every gateway with its external addressees.
  void CompleteTree();

  // One delete command: deletes the record as shown in the node, asking before each record it
  // removes. Returns 1 when done or when there was nothing to do, 0 when the user refused or
  // cancelled.
  int16_t DeleteFromGroup(TEList* node, TBaseAdr* record);
  // Removes every leaf of the tree that refers to the record.
  void PurgeReferences(TBaseAdr* record);

 private:
  bool InTree(const TXReference* reference) const;
  int16_t DeleteEntry(TEList* node, TBaseAdr* record);
  int16_t DeleteMembers(TEList* node);
  int16_t DeleteGroup(TEList* node, TBaseAdr* group);
  int16_t DeleteGateway(TEList* node, TBaseAdr* gateway);
  // True when a node that a running member walk is on lies at or below the element.
  bool HoldsActiveNode(const TElement* element) const;
  bool CanLeaveTree(const TBaseAdr* record) const;
  // Removes every element of the tree that refers to the record (nodes with their contents).
  void RemoveFromTree(TBaseAdr* record);
  void DestroyRecord(TAdrList& list, TBaseAdr* record);

  std::string ownNodeKey_;
  // Highest id handed out by NewId or passed to RaiseHighWater (records deleted since still
  // count); MaxId counts too.
  int32_t highWater_ = 0;
  // Groups whose deletion is under way, and the nodes whose members are being offered.
  std::vector<const TBaseAdr*> deleting_;
  std::vector<const TEList*> activeNodes_;
};

}  // namespace ulmex
