/*
 * Holds the program's two ways of talking to its user: a one-line error report and the full help
 * text. A command that fails passes its message and exit status through the first and returns the
 * result, so reporting and leaving fit in one statement. The second writes to whichever stream the
 * caller picks. Neither ends the process or keeps state between calls.
 */
#include "commands.h"

namespace host {

// Hands the code back untouched, so a command can write "return Fail(kExitUsage, error);" and the
// status travels up as its own result. Cleanup still happens, because the caller's destructors run
// on the way out.
int Fail(int code, const std::string& message) {
  // The message is an argument and not the format, so a percent sign in a path or option prints as
  // it is. The newline is added here; callers pass text without one.
  std::fprintf(stderr, "vekhost: %s\n", message.c_str());
  // Pushes the line out at once, even if the stream has been given a buffer.
  std::fflush(stderr);
  return code;
}

// Taking the stream as a parameter lets the same text serve as requested output or as part of an
// error.
void PrintUsage(FILE* out) {
  // The text is one literal joined from adjacent strings, and fputs adds no newline, so each line
  // has to carry its own. It repeats values defined elsewhere by hand: the type names and flags
  // follow the sample-type table, whose default entry is f32, and the slot numbers follow the
  // plug-in's operation table, such as 14 for SetDisplayState. A change there has to be made here
  // too.
  std::fputs(
      "vekhost: reference host for the VekReader plug-in (32-bit ZelEffect interface)\n"
      "\n"
      "usage:\n"
      "  vekhost info [--plugin PATH] [--pins N] [--rate HZ]\n"
      "      Prints what GetInfoEffect reports (name, kind, the EffectInfo words at\n"
      "      offsets 0, 4 and 16), then creates the plug-in object and prints the\n"
      "      effect name and the name of every input and output pin it reports.\n"
      "\n"
      "  vekhost run [options]\n"
      "      Loads the plug-in, creates its object and applies the options in the\n"
      "      order given; destroys the object at the end.\n"
      "      --plugin PATH        plug-in library (default: VekReader.dll beside\n"
      "                           vekhost.exe); must come before the options that\n"
      "                           use the plug-in\n"
      "      --rate HZ            sample rate answered to the plug-in (default 44100)\n"
      "      --block N            frames per processing cycle (default 512)\n"
      "      --type T             buffer sample type: f64 (flag 0x02), f32 (0x20),\n"
      "                           i32 (0x04), i16 (0x08), i8 (0x10); default f32\n"
      "      --pins N             output pins the host gives the plug-in (default 2)\n"
      "      --fill BYTE          byte the buffers hold before each Process call\n"
      "                           (default 0): samples the plug-in leaves alone show it\n"
      "      --display-state CODE calls SetDisplayState (slot 14) with CODE\n"
      "      --open PATH          OpenFileByName (slot 10) with flag 0\n"
      "      --load-preset PATH   LoadState (slot 18) from a preset file\n"
      "      --save-preset PATH   SaveState (slot 17) into a preset file\n"
      "      --render FRAMES [--out PATH]\n"
      "                           Start, Process cycles of --block frames on the\n"
      "                           processing thread until FRAMES frames (the last\n"
      "                           cycle shorter), Stop. --out writes the output pins\n"
      "                           interleaved as the buffers held them: a WAVE file\n"
      "                           for f32 and f64 (format 3) and i32 and i16\n"
      "                           (format 1), raw bytes for i8\n"
      "      --realtime           pace the cycles of later renders at block/rate\n"
      "      --debug-log PATH     write every line of debugger output\n"
      "                           (OutputDebugStringA) from here on to PATH\n"
      "      --host-log PATH      write every HostCallback from here on to PATH\n"
      "      --screenshot PATH    show the editor window and save it as a PNG\n"
      "      --gui                show the editor in a host window with Start, Stop,\n"
      "                           Load Preset and Save Preset until it is closed\n"
      "      Without --gui, message boxes are answered OK by the host (their caption\n"
      "      and text go to standard error and the host log), so a run never waits\n"
      "      for a person.\n"
      "\n"
      "  vekhost tone OUT.wav [--seconds S] [--rate R] [--channels C] [--bits 8|16|32f]\n"
      "      Writes a demo recording: a sine per channel (440 Hz, 660 Hz, ...) with a\n"
      "      little noise. Defaults: 3 seconds, 44100 Hz, 2 channels, 16 bits.\n"
      "\n"
      "Paths may be Windows paths or, under Wine, Unix paths (/tmp/x.wav).\n"
      "\n"
      "Host log lines:\n"
      "  opcode=N a=A b=0xB answer=R thread=ui|processing|other   one per HostCallback\n"
      "  call NAME ...                 an operation the host calls on the plug-in\n"
      "  process frames=F pins=P       one per Process call\n"
      "  messagebox caption=\"..\" text=\"..\" answer=OK  /  dialog caption=\"..\"\n"
      "\n"
      "Presets are stored as the plug-in's bytes (opcode 13) back to back; reading\n"
      "past their end gives zeros.\n"
      "\n"
      "Exit status: 0 done; 1 the host could not do it (missing library or export,\n"
      "unreadable preset, unwritable output); 2 bad command line; 3 the plug-in\n"
      "kept reading far past the end of a preset.\n",
      out);
}

}  // namespace host
