// The walk of a format shared by the writer and the formatted reader: repeat counts, groups,
// the stop at the first data descriptor once the values run out, and reversion.
#pragma once

#include "recordio/recordio.h"

namespace quelm::recordio::detail {

// Handler: bool more(); void data(const FormatItem&); void literal(const FormatItem&);
// void skip(int n); void tab(int column); void next_record().
template <class Handler>
void walk_format(const Format& f, Handler& h) {
  struct Frame {
    int open;
    int left;
  };
  Frame stack[kMaxFormatItems];
  int depth = 0;
  int i = 0;
  bool took_value = false;
  const int n = f.size();
  for (;;) {
    if (i == n) {
      // Values left at the format's end: a new record, and the walk resumes at the last
      // top-level group with its repeat count (or at the start). A format without data
      // descriptors cannot take them, so the statement ends instead of looping.
      if (!h.more() || !took_value) return;
      took_value = false;
      h.next_record();
      i = f.reversion_point();
      depth = 0;
      continue;
    }
    const FormatItem& it = f[i];
    switch (it.kind) {
      case ItemKind::kInt:
      case ItemKind::kFixed:
      case ItemKind::kExp:
      case ItemKind::kText:
        for (int r = 0; r < it.repeat; ++r) {
          // Exhausted values stop the statement at the next data descriptor.
          if (!h.more()) return;
          h.data(it);
          took_value = true;
        }
        ++i;
        break;
      case ItemKind::kLiteral:
        for (int r = 0; r < it.repeat; ++r) h.literal(it);
        ++i;
        break;
      case ItemKind::kSkip:
        h.skip(it.width);
        ++i;
        break;
      case ItemKind::kTab:
        h.tab(it.width);
        ++i;
        break;
      case ItemKind::kSlash:
        for (int r = 0; r < it.repeat; ++r) h.next_record();
        ++i;
        break;
      case ItemKind::kGroupOpen:
        stack[depth++] = Frame{i, it.repeat};
        ++i;
        break;
      case ItemKind::kGroupClose:
        if (--stack[depth - 1].left > 0) {
          i = stack[depth - 1].open + 1;
        } else {
          --depth;
          ++i;
        }
        break;
    }
  }
}

}  // namespace quelm::recordio::detail
