/*
 * Turns key-downs into restart requests around one static mark that all instances share.
 */
#include "parts/BookmarkKeys.h"

double BookmarkKeys::bookmark = 0.0;

bool BookmarkKeys::key(int virtualKey, bool released, double time, double& restartAt) {
  if (released) return false;
  bool restart = false;
  if (virtualKey == 'A') {
    restart = true;
    restartAt = 0.0;
    // A first key of 'A' must mark 0, not the old time.
    time = 0.0;
  }
  if (!keySeen) {
    keySeen = true;
    bookmark = time;
  }
  if (virtualKey == 'B') bookmark = time;
  if (virtualKey == 'C') {
    restart = true;
    restartAt = bookmark;
  }
  return restart;
}
