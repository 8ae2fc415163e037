#include "dialog/file_chooser.h"

#include <cderr.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialog/chosen_path.h"
#include "nav/refusal_message.h"
#include "resources/resource.h"
#include "source/source_file.h"
#include "source/wave_format.h"
#include "toolkit/ansi_text.h"
#include "toolkit/fonts.h"
#include "toolkit/module.h"
#include "toolkit/trace.h"

const char kPreviewEmptyForm[] =
    "Name: \n\nType File: \nNumChannel: \nSampleRate: \nBytePerSample: \nLength: 00:00:00\n";
const char kOpenDialogTitle[] = "Load File";
const char kPathTooLongReason[] = "the path is longer than 253 characters";

namespace {

// The host's compiler lays the structure out in 88 bytes (with the
// reserved fields and FlagsEx of Windows 2000 and later).
static_assert(sizeof(OPENFILENAMEA) == 88, "the Open dialog's structure is 88 bytes");

// Filter index 1..6: description, pattern; the extension appended to a
// typed name without one (vek::FilterExtension) is the pattern without its
// '*'.
constexpr char kFilterList[] =
    "Wave Files (*.wav)\0*.wav\0"
    "Integer 8 bit Files (*.i08)\0*.i08\0"
    "Integer 16 bit Files (*.i16)\0*.i16\0"
    "Integer 32 bit Files (*.i32)\0*.i32\0"
    "Float 32 bit Files (*.f32)\0*.f32\0"
    "Float 64 bit Files (*.f64)\0*.f64\0";

constexpr int kMaxChannels = 8;
constexpr int kDefaultSampleRate = 44100;
constexpr int kRateTextLimit = 60;       // a longer text is not read as a rate
constexpr int kRefuseFileOk = 10;        // result that keeps the Open dialog open
constexpr int kFilePathChars = 260;
constexpr int kFileTitleChars = 261;

// The Open dialog's own file-name box. Explorer-style dialogs have the
// combo box cmb13; edt1 is the box of the older dialogs.
constexpr int kNameComboId = 1148;  // cmb13
constexpr int kNameEditId = 1152;   // edt1

const char kFilledForm[] =
    "Name: %s\n\nType File: %s\nNumChannel: %d\nSampleRate:%d\nBytePerSample: %d\n"
    "Length: %d:%02d:%02d\n";

// Raw-file controls of the template, with whether they take input.
struct RawControl {
  int id;
  bool input;
};
constexpr RawControl kRawControls[] = {
    {IDC_OPEN_CHANNELS, true},
    {IDC_OPEN_SAMPLERATE, true},
    {IDC_OPEN_CHANNELS_LABEL, false},
    {IDC_OPEN_SAMPLERATE_LABEL, false},
};

void ShowRawControls(HWND templateWindow, bool show) {
  for (const RawControl& c : kRawControls) {
    HWND control = GetDlgItem(templateWindow, c.id);
    if (c.input) EnableWindow(control, show);
    ShowWindow(control, show ? SW_SHOW : SW_HIDE);
  }
}

RawFileParameters* RecordOf(HWND templateWindow) {
  return reinterpret_cast<RawFileParameters*>(GetWindowLongPtrA(templateWindow, DWLP_USER));
}

int NameBoxId(HWND openDialog) {
  return GetDlgItem(openDialog, kNameComboId) ? kNameComboId : kNameEditId;
}

void ClearNameBox(HWND templateWindow) {
  HWND openDialog = GetParent(templateWindow);
  SendMessageA(openDialog, CDM_SETCONTROLTEXT, NameBoxId(openDialog), reinterpret_cast<LPARAM>(""));
}

void ShowEmptyForm(HWND templateWindow) {
  SetDlgItemTextA(templateWindow, IDC_OPEN_PREVIEW, kPreviewEmptyForm);
}

int SelectedChannels(HWND templateWindow) {
  HWND list = GetDlgItem(templateWindow, IDC_OPEN_CHANNELS);
  const LRESULT index = SendMessageA(list, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return -1;
  return static_cast<int>(SendMessageA(list, CB_GETITEMDATA, index, 0));
}

// The sample-rate field as a rate: its integer value, or the default when
// the text is too long, not a number or not positive.
int FieldSampleRate(HWND templateWindow) {
  HWND field = GetDlgItem(templateWindow, IDC_OPEN_SAMPLERATE);
  if (GetWindowTextLengthA(field) >= kRateTextLimit) return kDefaultSampleRate;
  char text[kRateTextLimit + 4] = {};
  GetWindowTextA(field, text, sizeof text);
  const int rate = std::atoi(text);
  return rate > 0 ? rate : kDefaultSampleRate;
}

void ShowFilledForm(HWND templateWindow, const char* name, const char* extension, int channels,
                    int sampleRate, int bytesPerSample, uint64_t seconds) {
  const uint64_t hours = seconds / 3600;
  const uint64_t minutes = (seconds - hours * 3600) / 60;
  const uint64_t rest = seconds - hours * 3600 - minutes * 60;
  char text[1024] = {};
  std::snprintf(text, sizeof text, kFilledForm, name, extension, channels, sampleRate,
                bytesPerSample, static_cast<int>(hours), static_cast<int>(minutes),
                static_cast<int>(rest));
  SetDlgItemTextA(templateWindow, IDC_OPEN_PREVIEW, text);
}

// Bytes per sample of a raw file by its extension, by the rule every reader
// follows; 0 for ".wav" and the extensions that are no type.
int RawBytesPerSample(const char* path) {
  const int type = vek::TypeFromExtension(path);
  return type == vek::kTypeWave ? 0 : vek::BytesPerSample(type, nullptr);
}

bool OpensForReading(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// Outcome of a preview attempt: shown, left as it was, or failed (the
// caller clears the name box and shows the empty form).
enum class Preview { kShown, kUnchanged, kFailed };

Preview PreviewRaw(HWND templateWindow, const char* path, const char* name, const char* extension) {
  const int bytesPerSample = RawBytesPerSample(path);
  const int channels = SelectedChannels(templateWindow);
  if (channels < 0) return Preview::kUnchanged;
  const int rate = FieldSampleRate(templateWindow);
  char rateText[16] = {};
  std::snprintf(rateText, sizeof rateText, "%d", rate);
  SetDlgItemTextA(templateWindow, IDC_OPEN_SAMPLERATE, rateText);
  // Channels come from our own list (1..8), so the frame size is never 0.
  const uint64_t frameBytes = static_cast<uint64_t>(channels) * bytesPerSample;
  const uint64_t seconds = vek::GetFileLength(path) / frameBytes / static_cast<uint64_t>(rate);
  ShowFilledForm(templateWindow, name, extension, channels, rate, bytesPerSample, seconds);
  return Preview::kShown;
}

// The bytes of sample data a file of fileLength bytes holds: the data
// chunk's size, or what lies behind the data offset when that is less (a
// recording cut short, or the 0xFFFFFFFF of a writer that never came back),
// as the open takes it.
uint64_t WaveDataBytes(const vek::WaveFormat& format, uint64_t fileLength) {
  const uint64_t behind = fileLength > format.dataOffset ? fileLength - format.dataOffset : 0;
  return format.dataSize < behind ? format.dataSize : behind;
}

// A RIFF WAVE file previews when the open would take it: a header that
// parses, sample data behind it, a usable format block and samples that
// are decoded (an A-law or ADPCM file shows the empty form); and a sample
// rate. Sizes are 64-bit: an RF64 file's data passes 4 GiB.
Preview PreviewWave(HWND templateWindow, const char* path, const char* name) {
  vek::WaveFormat format;
  if (vek::ReadWaveHeader(path, &format) != vek::kSourceOk) return Preview::kFailed;
  const uint64_t fileLength = vek::GetFileLength(path);
  if (vek::CheckWaveFormat(format, fileLength) != vek::kSourceOk || format.sampleRate == 0)
    return Preview::kFailed;
  const int bytesPerSample = vek::BytesPerSample(vek::kTypeWave, &format);
  const uint64_t frameBytes = uint64_t{format.channels} * static_cast<uint64_t>(bytesPerSample);
  const uint64_t seconds = WaveDataBytes(format, fileLength) / frameBytes / format.sampleRate;
  ShowFilledForm(templateWindow, name, "wav", format.channels, static_cast<int>(format.sampleRate),
                 bytesPerSample, seconds);
  return Preview::kShown;
}

// The path is read lower-cased (character by character: in a double-byte
// code page a trail byte may look like a capital) for its name and its
// extension, and opened as the dialog gave it.
Preview TryPreview(HWND templateWindow) {
  HWND openDialog = GetParent(templateWindow);
  char path[FileChooser::kPathBufferSize] = {};
  const LRESULT needed =
      SendMessageA(openDialog, CDM_GETFILEPATH, kFilePathChars, reinterpret_cast<LPARAM>(path));
  if (needed <= 0 || needed > kFilePathChars) return Preview::kFailed;
  char lowered[FileChooser::kPathBufferSize] = {};
  std::memcpy(lowered, path, sizeof lowered);
  tk::LowerAsciiLetters(lowered);
  if (!OpensForReading(path)) return Preview::kFailed;

  char title[FileChooser::kPathBufferSize] = {};
  char typed[FileChooser::kPathBufferSize] = {};
  if (GetFileTitleA(path, title, kFileTitleChars) != 0) return Preview::kFailed;
  tk::LowerAsciiLetters(title);
  SendMessageA(openDialog, CDM_GETSPEC, kFilePathChars, reinterpret_cast<LPARAM>(typed));
  tk::LowerAsciiLetters(typed);
  if (!NamesTheSelectedFile(typed, title, lowered)) return Preview::kFailed;
  vek::Trace("File Selezionato : %s\n", lowered);

  const int dot = vek::FindExtensionDot(lowered);
  if (dot < 1) return Preview::kFailed;
  const char* extension = lowered + dot + 1;
  const bool wave = std::strcmp(extension, "wav") == 0;
  if (!wave && RawBytesPerSample(lowered) == 0) return Preview::kUnchanged;

  // The shown name: the file's name up to its extension's dot.
  std::string name = lowered + tk::FileNameOffset(lowered);
  const int nameDot = vek::FindExtensionDot(name.c_str());
  if (nameDot >= 1) name.resize(static_cast<size_t>(nameDot));
  return wave ? PreviewWave(templateWindow, path, name.c_str())
              : PreviewRaw(templateWindow, path, name.c_str(), extension);
}

// Palatino 15 units high: on a stock Windows the face is "Palatino
// Linotype"; without either, a serif face of the mapper's choosing.
HFONT CreatePreviewFont() {
  LOGFONTA logical = {};
  logical.lfHeight = 15;
  logical.lfWeight = FW_NORMAL;
  logical.lfCharSet = DEFAULT_CHARSET;
  logical.lfQuality = PROOF_QUALITY;
  logical.lfPitchAndFamily = DEFAULT_PITCH;
  return tk::CreateFontOfFaces(logical, {"Palatino", "Palatino Linotype"}, FF_ROMAN);
}

// ---- Hook messages ------------------------------------------------------------------

void OnHookInit(HWND templateWindow, const OPENFILENAMEA* dialog) {
  auto* record = reinterpret_cast<RawFileParameters*>(dialog->lCustData);
  SetWindowLongPtrA(templateWindow, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
  SendDlgItemMessageA(templateWindow, IDC_OPEN_PREVIEW, WM_SETFONT,
                      reinterpret_cast<WPARAM>(record->previewFont), TRUE);

  HWND list = GetDlgItem(templateWindow, IDC_OPEN_CHANNELS);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  LRESULT chosen = 0;
  for (int channels = 1; channels <= kMaxChannels; ++channels) {
    char text[4] = {static_cast<char>('0' + channels), '\0'};
    const LRESULT index = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageA(list, CB_SETITEMDATA, index, channels);
    if (channels == record->channels) chosen = index;
  }
  SendMessageA(list, CB_SETCURSEL, chosen, 0);
  SetDlgItemInt(templateWindow, IDC_OPEN_SAMPLERATE, static_cast<UINT>(record->sampleRate), TRUE);
  if (dialog->nFilterIndex > 1) ShowRawControls(templateWindow, true);
}

// The user accepted a file. Return in the sample-rate field only updates
// the preview: the acceptance is refused and the dialog stays open.
INT_PTR OnFileOk(HWND templateWindow) {
  if (GetFocus() == GetDlgItem(templateWindow, IDC_OPEN_SAMPLERATE)) {
    FileChooser::BuildPreview(templateWindow);
    SetWindowLongPtrA(templateWindow, DWLP_MSGRESULT, kRefuseFileOk);
    return kRefuseFileOk;
  }
  RawFileParameters* record = RecordOf(templateWindow);
  if (!record) return 0;
  record->channels = 1;
  record->sampleRate = kDefaultSampleRate;
  const int channels = SelectedChannels(templateWindow);
  if (channels >= 0) record->channels = channels;
  if (GetWindowTextLengthA(GetDlgItem(templateWindow, IDC_OPEN_SAMPLERATE)) < kRateTextLimit)
    record->sampleRate = FieldSampleRate(templateWindow);
  return 0;
}

void OnTypeChange(HWND templateWindow, const OPENFILENAMEA* dialog) {
  ShowRawControls(templateWindow, dialog->nFilterIndex > 1);
  ClearNameBox(templateWindow);
  ShowEmptyForm(templateWindow);
}

INT_PTR OnHookNotify(HWND templateWindow, const OFNOTIFYA* notify) {
  switch (notify->hdr.code) {
    case CDN_SELCHANGE:
      if (GetParent(templateWindow)) FileChooser::BuildPreview(templateWindow);
      return 0;
    case CDN_FILEOK:
      return OnFileOk(templateWindow);
    case CDN_TYPECHANGE:
      OnTypeChange(templateWindow, notify->lpOFN);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

// ---- FileChooser ----------------------------------------------------------------------

bool NamesTheSelectedFile(const char* typed, const char* title, const char* path) {
  return std::strcmp(typed, title) == 0 || std::strcmp(typed, path + tk::FileNameOffset(path)) == 0;
}

FileChooser::FileChooser(int filterIndex, int channels, int sampleRate, bool adding)
    : requestedFilter_(filterIndex == -1 ? 1 : filterIndex), adding_(adding) {
  parameters_.channels = channels;
  parameters_.sampleRate = sampleRate;
}

void FileChooser::Prepare(HWND owner) {
  font_.Reset(CreatePreviewFont());
  parameters_.previewFont = font_.get();
  name_[0] = '\0';

  dialog_ = OPENFILENAMEA{};
  dialog_.lStructSize = sizeof(OPENFILENAMEA);
  dialog_.hwndOwner = owner;
  dialog_.hInstance = tk::ModuleInstance();
  dialog_.lpstrFilter = kFilterList;
  dialog_.nFilterIndex = static_cast<DWORD>(requestedFilter_);
  dialog_.lpstrFile = name_;
  dialog_.nMaxFile = kNameBufferChars;
  dialog_.lpstrInitialDir = "";
  dialog_.lpstrTitle = kOpenDialogTitle;
  dialog_.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLESIZING |
                  OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  dialog_.lpfnHook = &FileChooser::HookProc;
  dialog_.lpTemplateName = MAKEINTRESOURCEA(IDD_OPENPREVIEW);
  dialog_.lCustData = reinterpret_cast<LPARAM>(&parameters_);
}

bool FileChooser::Run(HWND owner) {
  Prepare(owner);
  if (!GetOpenFileNameA(&dialog_)) {
    if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) WarnPathTooLong(owner);
    return false;
  }
  CopyChosenPath();
  return true;
}

// The path did not fit the name buffer, and the dialog ended as if
// cancelled: the user is told why nothing opens. The buffer then holds the
// length the path needed, not the path.
void FileChooser::WarnPathTooLong(HWND owner) const {
  WORD needed = 0;
  std::memcpy(&needed, name_, sizeof needed);
  const std::string what = "a path of " + std::to_string(needed > 0 ? needed - 1 : 0) + " characters";
  const FileRefusal refusal = PlainRefusal(adding_ ? LoadMode::kAdd : LoadMode::kOpen, kPathTooLongReason);
  MessageBoxA(owner, RefusalText(refusal, what.c_str()).c_str(), kWarningCaption, MB_ICONINFORMATION | MB_OK);
}

void FileChooser::CopyChosenPath() {
  // The name buffer holds at most 253 characters, so an appended
  // extension always fits the 262-byte path.
  const std::string chosen = vek::ChosenPathWithExtension(name_, dialog_.nFileExtension, FilterIndex());
  std::snprintf(path_, sizeof path_, "%s", chosen.c_str());
}

void FileChooser::DeletePreviewFont() {
  font_.Reset();
  parameters_.previewFont = nullptr;
}

void FileChooser::BuildPreview(HWND templateWindow) {
  if (TryPreview(templateWindow) == Preview::kFailed) {
    ClearNameBox(templateWindow);
    ShowEmptyForm(templateWindow);
  }
}

UINT_PTR CALLBACK FileChooser::HookProc(HWND templateWindow, UINT msg, WPARAM w, LPARAM l) {
  vek::Trace("Evento : %X\n", msg);
  switch (msg) {
    case WM_INITDIALOG:
      OnHookInit(templateWindow, reinterpret_cast<const OPENFILENAMEA*>(l));
      return 0;
    case WM_NOTIFY:
      return static_cast<UINT_PTR>(OnHookNotify(templateWindow, reinterpret_cast<const OFNOTIFYA*>(l)));
    case WM_COMMAND: {
      const int id = LOWORD(w);
      const int code = HIWORD(w);
      if ((id == IDC_OPEN_CHANNELS && code == CBN_SELCHANGE) ||
          (id == IDC_OPEN_SAMPLERATE && code == EN_KILLFOCUS))
        BuildPreview(templateWindow);
      return 0;
    }
    default:
      return 0;
  }
}
