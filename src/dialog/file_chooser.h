// The Open dialog of the "Open File" and "Add File" buttons: the platform's
// explorer-style file dialog with our child template 16003, which previews
// the selected audio file and asks for channel count and sample rate of
// headerless raw files.
//
//   FileChooser chooser(lastFilterIndex, lastRawChannels, lastRawSampleRate);
//   if (chooser.Run(mainDialog)) {
//     const int raw[2] = {chooser.Parameters().channels, chooser.Parameters().sampleRate};
//     nav->OpenFile(chooser.Path(), raw, ListedScanSettings());  // the main dialog's lists
//   }
//   chooser.DeletePreviewFont();
//
// The hook runs on the caller's thread inside the modal loop of Run.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include "toolkit/handles.h"

// Shared between the main dialog, the hook and the NavManager, which reads
// the first two fields.
struct RawFileParameters {
  int channels;
  int sampleRate;
  HFONT previewFont;
};

// One Open dialog; the remembered choices go in, the confirmed ones come out.
class FileChooser {
 public:
  // filterIndex -1 means "none remembered yet" and starts with the first
  // filter (Wave). adding: the dialog of "Add File".
  FileChooser(int filterIndex, int channels, int sampleRate, bool adding = false);
  FileChooser(const FileChooser&) = delete;
  FileChooser& operator=(const FileChooser&) = delete;

  // Runs the modal Open dialog owned by `owner`; false when cancelled.
  bool Run(HWND owner);

  // After a confirmed Run: the chosen path, with the filter's extension
  // appended when the typed name had none.
  const char* Path() const { return path_; }
  int FilterIndex() const { return static_cast<int>(dialog_.nFilterIndex); }
  const RawFileParameters& Parameters() const { return parameters_; }

  // The preview font lives for one Open dialog and its aftermath.
  void DeletePreviewFont();

  // Hook procedure of the Open dialog: `templateWindow` is our child
  // template inside it.
  static UINT_PTR CALLBACK HookProc(HWND templateWindow, UINT msg, WPARAM w, LPARAM l);
  // Rewrites the preview text from the Open dialog's current selection.
  static void BuildPreview(HWND templateWindow);

  static constexpr int kNameBufferChars = 254;
  static constexpr int kPathBufferSize = 262;

 private:
  void Prepare(HWND owner);
  void CopyChosenPath();
  void WarnPathTooLong(HWND owner) const;

  OPENFILENAMEA dialog_ = {};
  RawFileParameters parameters_ = {};
  tk::GdiObject<HFONT> font_;
  char name_[kNameBufferChars] = {};
  char path_[kPathBufferSize] = {};
  int requestedFilter_ = 1;
  bool adding_ = false;  // "Add File": its warning says so
};

// Whether the Open dialog's file-name box names one plainly selected file:
// its text is the file's title (which leaves the extension out when
// Explorer hides extensions, the default) or the file's name in the path.
// All three lower-cased alike.
bool NamesTheSelectedFile(const char* typed, const char* title, const char* path);

// The reason of the warning Run shows when the chosen path did not fit the
// name buffer (the Open dialog failed with FNERR_BUFFERTOOSMALL).
extern const char kPathTooLongReason[];

// The texts of the preview, for the hook and for tests.
extern const char kPreviewEmptyForm[];
extern const char kOpenDialogTitle[];
