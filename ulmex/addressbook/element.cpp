/*
 * Keeps each TReferenceTarget's referrers_ in step with the TXReference objects: a reference is
 * listed exactly while it has a holder and its ref_ is a TReferenceTarget, so SetRef and TrackIn
 * unregister before changing either and register again after.
 */
#include "ulmex/addressbook/element.h"

#include <algorithm>

namespace ulmex {

// Nulling ref_ makes any later Unregister of these references find no target and return.
TReferenceTarget::~TReferenceTarget() {
  for (TXReference* reference : referrers_) reference->ref_ = nullptr;
}

TXReference::~TXReference() { Untrack(); }

void TXReference::SetRef(TElement* ref) {
  if (holder_) Unregister();
  ref_ = ref;
  if (holder_) Register();
}

void TXReference::TrackIn(TEList* holder) {
  if (holder_) Unregister();
  holder_ = holder;
  if (holder_) Register();
}

void TXReference::Untrack() {
  if (!holder_) return;
  Unregister();
  holder_ = nullptr;
}

void TXReference::Register() {
  if (auto* target = dynamic_cast<TReferenceTarget*>(ref_)) target->referrers_.push_back(this);
}

void TXReference::Unregister() {
  auto* target = dynamic_cast<TReferenceTarget*>(ref_);
  if (!target) return;
  auto& list = target->referrers_;
  // Search from the back: the reference linked in last is usually the one taken out first.
  auto it = std::find(list.rbegin(), list.rend(), this);
  if (it != list.rend()) list.erase(std::next(it).base());
}

}  // namespace ulmex
