#pragma once
// The restart keys the scripted scene and the object viewer share. On
// key-down: 'A' restarts the part at 0, 'B' marks the part's time, 'C'
// restarts at the mark. The first key the part gets marks the time too (after
// an 'A' has restarted it), so 'C' before any 'B' goes back to where that
// first key came. Releases do nothing. There is one mark for the program.
//
//   double at;
//   if (keys.key(virtualKey, released, time, at)) restartAt(at);
class BookmarkKeys {
 public:
  // True when the key asks for a restart, with its start time in `restartAt`;
  // `time` is the part's time when the key comes.
  bool key(int virtualKey, bool released, double time, double& restartAt);

  static double getBookmark() { return bookmark; }
  static void setBookmark(double time) { bookmark = time; }

 private:
  bool keySeen = false;
  static double bookmark;
};
