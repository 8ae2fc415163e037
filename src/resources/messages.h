// Window messages, timer ids and child-window ids shared between the main
// dialog, the views, the NavManager, the progress dialogs and their workers.
//
// Portable: plain integer constants, no windows.h, so the core and the
// native tests may include it too.
//
//   #include "resources/messages.h"
//   SendMessage(parent, vek::WV_ZOOMFRAMES, first, last);
//   case vek::DL_ENDLOAD: ...
//
// Every message is sent synchronously unless its comment says posted;
// pointers in wParam/lParam point into the sender's stack and are valid only
// during the send.
#ifndef VEK_RESOURCES_MESSAGES_H
#define VEK_RESOURCES_MESSAGES_H

namespace vek {

// ---------------------------------------------------------------------------
// To the main dialog from the NavManager

constexpr unsigned MGR_RESETSPLIT = 32769;  // the wave area may grow again
// Posted: views closed since then may now be deleted (their handlers have returned).
constexpr unsigned MGR_DELETECLOSEDVIEWS = 32770;
// Posted by the dialog to itself: a scan asked for inside another handler
// starts from the message loop instead.
constexpr unsigned MGR_CHECKAUTOSCAN = 32771;

// ---------------------------------------------------------------------------
// To the main dialog from a WaveNav

// wParam: (pixel shift << 16) | view number; lParam: double* amplitude shift
constexpr unsigned WV_PAN = 32801;
constexpr unsigned WV_PANEND = 32802;           // a pan drag ended with movement
constexpr unsigned WV_DRAGCURSOR = 32803;       // wParam frame, lParam 1: no collapse
constexpr unsigned WV_SETCURSOR = 32804;        // wParam frame: collapses the selection
constexpr unsigned WV_DRAGSELECTION = 32805;    // wParam first, lParam last frame
constexpr unsigned WV_SELECTIONDONE = 32806;    // a selection drag or edge resize ended
constexpr unsigned WV_ZOOMFRAMES = 32807;       // wParam first, lParam last frame
constexpr unsigned WV_ZOOMAMPLITUDES = 32808;   // wParam double* lower, lParam double* upper
constexpr unsigned WV_ZOOMOUTX = 32809;
constexpr unsigned WV_ZOOMINX = 32810;
constexpr unsigned WV_ZOOMOUTY = 32811;
constexpr unsigned WV_ZOOMINY = 32812;
constexpr unsigned WV_AMPLITUDEBAND = 32813;    // wParam double* lower, lParam double* upper
constexpr unsigned WV_ZOOMFULLY = 32814;
constexpr unsigned WV_ZOOMFULLX = 32815;
constexpr unsigned WV_TIMESCALE = 32816;        // wParam: TIMESCALE_*
constexpr unsigned WV_SETSELECTION = 32817;     // wParam first, lParam last frame
constexpr unsigned WV_FFTSCAN = 32818;          // wParam first, lParam last frame
constexpr unsigned WV_CHANNELACTION = 32819;    // wParam view number or maximize state; lParam CHANNEL_*
constexpr unsigned WV_REALTIMESCROLL = 32821;   // wParam: new flag
constexpr unsigned WV_AMPLITUDESCALE = 32822;   // wParam: AMPSCALE_*
constexpr unsigned WV_BACKGROUND = 32823;       // wParam: 1 black, 0 white
constexpr unsigned WV_TOGGLEAUTOSCAN = 32824;
constexpr unsigned WV_QUERYAUTOSCAN = 32825;    // the result is the autoScan flag

// wParam of WV_TIMESCALE
constexpr int TIMESCALE_SAMPLES = 0;
constexpr int TIMESCALE_HMS = 1;                // "hh:mm:ss.ms"
constexpr int TIMESCALE_MS = 2;

// wParam of WV_AMPLITUDESCALE
constexpr int AMPSCALE_LINEAR = 0;
constexpr int AMPSCALE_DB_8BIT = 1;
constexpr int AMPSCALE_DB_16BIT = 2;
constexpr int AMPSCALE_DB_32BIT = 3;
constexpr int AMPSCALE_DB_NOREF = 4;

// lParam of WV_CHANNELACTION: the header button's id
constexpr int CHANNEL_COLLAPSE = 0;
constexpr int CHANNEL_CLOSE = 1;
constexpr int CHANNEL_MAXIMIZE = 2;

// ---------------------------------------------------------------------------
// To the main dialog from the FFTNav

constexpr unsigned FV_PANEND = 32828;
constexpr unsigned FV_LOGSCALE = 32829;         // wParam: 1 logarithmic, 0 linear
constexpr unsigned FV_FREQZOOMFULL = 32830;
constexpr unsigned FV_FREQZOOMIN = 32831;
constexpr unsigned FV_FREQZOOMOUT = 32832;
constexpr unsigned FV_FREQRANGE = 32833;        // wParam double* low, lParam double* high

// ---------------------------------------------------------------------------
// To the main dialog from the TrackerNav (overview bar)

// wParam: OverviewDragRange*
constexpr unsigned OV_DRAGVIEW = 32908;
constexpr unsigned OV_DRAGEND = 32909;

// The record behind OV_DRAGVIEW's wParam, in this order.
struct OverviewDragRange {
  int viewEnd;
  int viewStart;
  double amplitudeTop;
  double amplitudeBottom;
};

// ---------------------------------------------------------------------------
// Loader thread -> DlgLoad

constexpr unsigned DL_ENDLOAD = 32888;    // posted once when the pass has ended
constexpr unsigned DL_INITPRG = 32889;    // wParam dataStart, lParam dataEnd
constexpr unsigned DL_UPDATEPRG = 32890;  // wParam dataStart + bytes consumed

// ---------------------------------------------------------------------------
// Scan worker -> DlgScan

constexpr unsigned DS_ENDSCAN = 32848;    // posted once, only when not stopped
constexpr unsigned DS_INITPRG = 32849;    // wParam total frames
constexpr unsigned DS_UPDATEPRG = 32850;  // posted; wParam frames done

// ---------------------------------------------------------------------------
// Timers

constexpr unsigned TIMER_STREAMING_TICK = 9115;  // main dialog, while streaming
constexpr unsigned STREAMING_TICK_MS = 125;
constexpr unsigned TIMER_LOAD_START = 2001;      // DlgLoad, once
constexpr unsigned TIMER_SCAN_START = 2000;      // DlgScan, once
constexpr unsigned WORKER_START_DELAY_MS = 100;  // lets the dialog appear first

// Auto-scroll while a drag leaves the view: the first id the platform
// accepts in [FIRST, LAST] is used.
constexpr unsigned TIMER_WAVE_AUTOSCROLL_FIRST = 1564;
constexpr unsigned TIMER_WAVE_AUTOSCROLL_LAST = 1663;
constexpr unsigned TIMER_SPECTRUM_AUTOSCROLL_FIRST = 1700;
constexpr unsigned TIMER_SPECTRUM_AUTOSCROLL_LAST = 1799;
constexpr unsigned AUTOSCROLL_INTERVAL_MS = 1;

// ---------------------------------------------------------------------------
// Child-window ids

constexpr int CHILD_ID_TOOLTIP = 12349;
constexpr int CHILD_ID_OVERVIEW = 12356;
constexpr int CHILD_ID_WAVE_BASE = 456123;      // + view number
constexpr int CHILD_ID_SPECTRUM_BASE = 156123;  // + creation value
constexpr int SPECTRUM_CREATION_VALUE = 123;    // the NavManager's spectrum view

}  // namespace vek

#endif  // VEK_RESOURCES_MESSAGES_H
