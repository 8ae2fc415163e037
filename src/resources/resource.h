// Identifiers shared by VekReader.rc and the code: dialog templates, their
// controls, menus, menu commands and the icon.
//
// Plain #defines only: windres reads this file too, so it must not include
// windows.h or use anything but the preprocessor.
//
// Several controls of different dialogs share a number (1005, 1006, 1008,
// 1009, 1010, 1014); each dialog has its own names for them so that code
// never mixes up whose control it means.
#ifndef VEK_RESOURCES_RESOURCE_H
#define VEK_RESOURCES_RESOURCE_H

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Icon
#define IDI_VEKREADER               5

// Dialog templates
#define IDD_PROPDIALOG              16000
#define IDD_SCAN                    16001
#define IDD_LOAD                    16002
#define IDD_OPENPREVIEW             16003

// Menus; each holds one popup (sub-menu 0) that the views track.
#define IDR_MENU_SPECTRUM           16004  // "MenuFFT": spectrum plot
#define IDR_MENU_SPECTRUM_FREQ_AXIS 16005  // "MenuFFTX": frequency axis strip
#define IDR_MENU_SPECTRUM_DB_AXIS   16006  // "MenuFFTY": dB axis strip
#define IDR_MENU_WAVE_AREA          16007  // "MenuWave": waveform work area
#define IDR_MENU_WAVE_TIME_AXIS     16008  // "MenuWaveS": time axis
#define IDR_MENU_WAVE_AMP_AXIS      16009  // "MenuWaveV": amplitude axis

// Dialog 16000, the main dialog
#define IDC_OPENFILE                16000
#define IDC_ADDFILE                 1014
#define IDC_WINDOWLIST              1016
#define IDC_FFTSIZELIST             1017
#define IDC_OVERLAPLIST             1018
#define IDC_WINDOW_LABEL            1020
#define IDC_FFTSIZE_LABEL           1021
#define IDC_OVERLAP_LABEL           1022
#define IDC_SELSTART                1002
#define IDC_SELSTOP                 1007
#define IDC_SELLENGTH               1008
#define IDC_VIEWSTART               1001
#define IDC_VIEWSTOP                1003
#define IDC_VIEWLENGTH              1005
#define IDC_FREQSTART               1009
#define IDC_FREQSTOP                1010
#define IDC_FREQLENGTH              1011
#define IDC_SELECTION_LABEL         1004
#define IDC_VIEW_LABEL              1006
#define IDC_FREQUENCY_LABEL         1012
#define IDC_START_LABEL             1023
#define IDC_STOP_LABEL              1024
#define IDC_LENGTH_LABEL            1025
#define IDC_SELUNIT_LABEL           1026
#define IDC_VIEWUNIT_LABEL          1027
#define IDC_FREQUNIT_LABEL          1028
#define IDC_LOGSCALE                1013

// Dialog 16001, scan progress. "Stop" is the dialog's cancel command, so
// Escape and the close box take the same path.
#define IDC_SCAN_STOP               2
#define IDC_SCAN_PROGRESS           1014

// Dialog 16002, load progress
#define IDC_LOAD_PROGRESS           1014
#define IDC_LOAD_TOTAL              1015

// Dialog 16003, child template of the Open dialog
#define IDC_OPEN_STC32              1119   // placeholder of the Open dialog's own controls
#define IDC_OPEN_PREVIEW            1006
#define IDC_OPEN_CHANNELS_LABEL     1009
#define IDC_OPEN_CHANNELS           1005
#define IDC_OPEN_SAMPLERATE_LABEL   1010
#define IDC_OPEN_SAMPLERATE         1008

// Commands of the spectrum menus (16004..16006)
#define ID_SPECTRUM_REMOVE_ALL      32771
#define ID_SPECTRUM_ADD_ALL         32772
#define ID_FREQ_ZOOM_IN             32773
#define ID_FREQ_ZOOM_OUT            32774
#define ID_FREQ_ZOOM_FULL           32775
#define ID_SCALE_LINEAR             32776  // also "Linear" of the amplitude axis menu
#define ID_FREQ_SCALE_LOG           32777
#define ID_DB_ZOOM_IN               32778
#define ID_DB_ZOOM_OUT              32779
#define ID_DB_ZOOM_FULL             32780
#define ID_REALTIME_FFT             32796

// Commands shared by the spectrum menu and the waveform work-area menu
#define ID_BACKGROUND_BLACK         32806
#define ID_BACKGROUND_WHITE         32807

// Commands of the waveform menus (16007..16009)
#define ID_SELECT_ALL_FILE          32781
#define ID_SELECT_ALL_VIEW          32782
#define ID_DESELECT                 32783
#define ID_FFT_SCAN                 32784
#define ID_ZOOM_SELECTION           32785
#define ID_TIME_ZOOM_IN             32786
#define ID_TIME_ZOOM_OUT            32787
#define ID_TIME_ZOOM_FULL           32788
#define ID_TIME_SCALE_HMS           32789
#define ID_TIME_SCALE_MS            32790
#define ID_TIME_SCALE_SAMPLES       32791
#define ID_AMP_ZOOM_IN              32792
#define ID_AMP_ZOOM_OUT             32793
#define ID_AMP_ZOOM_FULL            32794
#define ID_REALTIME_SCROLL          32797
#define ID_DBREF_NONE               32801
#define ID_DBREF_8BIT               32802
#define ID_DBREF_16BIT              32803
#define ID_DBREF_32BIT              32804
#define ID_AUTO_FFT_SCAN            32808

#endif  // VEK_RESOURCES_RESOURCE_H
