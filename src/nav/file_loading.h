// How NavManager opens and adds files: the mode of one load and what came
// of it. The procedure itself is NavManager::LoadFile (nav_manager_files.cpp).
//
//   switch (nav.LoadFile(path, raw, LoadMode::kOpen, vek::ScanSettingsFromLists(4096, 0, 0.5))) {
//     case LoadResult::kLoaded: ...      // the views show the file
//     case LoadResult::kRefused: ...     // what was open is still open
//     case LoadResult::kFailed: ...      // the pass failed: nothing is open
//   }
//
// A refused or failed file has had its warning (refusal_message.h); the
// caller shows nothing more.
#pragma once

enum class LoadMode {
  kOpen,  // replaces what is open
  kAdd,   // appends the file's channels to what is open
};

enum class LoadResult {
  kLoaded,   // the file's views show it
  kBusy,     // a load or a scan runs, or the plug-in is going: nothing changed
  kRefused,  // the file is not acceptable here: nothing changed (silent only
             // for a null path, or an add with nothing open)
  kFailed,   // the peak pass failed after what was open had been closed
};
