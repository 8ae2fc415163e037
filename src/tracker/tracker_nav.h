// The overview bar: a small floating child window of the main dialog,
// captioned "Navigator", with one thumbnail strip per channel over the
// whole length and marks for the cursor, the selection and the part the
// waveform views show.
//
//   TrackerNav* bar = new TrackerNav(dialog, RECT{r - 220, t + 5, r - 50, t + 145}, bounds);
//   bar->Reset();
//   bar->Build(colours, records, count, dataMinimum, dataMaximum, 128);    // open, add, close
//   bar->SetData(images, sourceRects, colours, count, &record, 0.0, 0.0);  // ready thumbnails
//   bar->SetView(start, end, bottom, top, true);                           // 1 when stored
//
// Setters refuse (return 0) while the bar has no data and when the value
// is unchanged or would put the view outside [0, total length] or make it
// empty. The bar never calls the NavManager: drags of the view rectangle go
// to the parent as messages 32908 and 32909.
#pragma once

#include <windows.h>

#include <vector>

#include "source/source_file.h"
#include "toolkit/handles.h"
#include "toolkit/window.h"
#include "tracker/tracker_layout.h"

class TrackerNav : public tk::Window {
 public:
  // Creates the visible child window at once (id 12356) at windowRect,
  // allowed to lie inside bounds (both in the parent's client coordinates),
  // and raises it above its siblings.
  TrackerNav(HWND parent, const RECT& windowRect, const RECT& bounds);
  ~TrackerNav() override;

  // Draws one 500 x 200 thumbnail per record and installs them with
  // SetData; 0 when no records are given.
  int Build(const COLORREF* colours, const vek::SourceFile* records, int count,
            double bottom, double top, int framesPerPeak);
  // Installs count thumbnails (a part sourceRects[i] of thumbnails[i] each,
  // one strip per thumbnail) with the view state of record; the thumbnails
  // cover the amplitudes bottom..top, or the record's own range when
  // bottom >= top. 0 without doing anything when an array or the record is
  // missing, count <= 0 or the record's channel count is not positive.
  int SetData(const HDC* thumbnails, const RECT* sourceRects, const COLORREF* colours,
              int count, const vek::SourceFile* record, double bottom, double top);
  // Clears the images, the channel pens and the record copy: no data.
  void Reset();
  // Stores new bounds and pulls the bar inside them; false when unchanged.
  bool SetBounds(const RECT& bounds);

  int SetCursorPosition(int frame, int collapse);  // low byte set: also the selection end
  int SetSelectionEnd(int frame, bool repaint);
  int SetViewStart(int frame, bool repaint);
  int SetViewEnd(int frame, bool repaint);
  int SetView(int start, int end, double bottom, double top, bool repaint);

  // Folds the bar to its caption strip or unfolds it (the caption button
  // and a double click).
  void ToggleFold();

  // Queries
  bool HasData() const { return hasData != 0; }
  bool IsCollapsed() const { return collapsed != 0; }
  const vek::SourceFile& GetSource() const { return source; }
  const RECT& GetBounds() const { return bounds; }
  double GetOverviewTop() const { return overviewTop; }
  double GetOverviewBottom() const { return overviewBottom; }
  float GetStripHeight() const { return stripHeight; }
  int GetStripTotal() const { return stripTotal; }
  const RECT& GetCaptionRect() const { return captionRect; }
  const RECT& GetButtonRect() const { return buttonRect; }
  const RECT& GetCollapsedRect() const { return collapsedRect; }
  const RECT& GetFullRect() const { return fullRect; }
  // The composite image that painting copies to the screen.
  HDC GetCompositeDC() const { return composite.dc(); }
  // The stretched thumbnails that the composite blends in.
  HDC GetEnvelopeDC() const { return envelopeLayer.dc(); }

 protected:
  int OnCreate(CREATESTRUCTA* create) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(HDC dc) override;
  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l) override;
  void OnLButtonDown(UINT keys, POINT p) override;
  void OnMouseMove(UINT keys, POINT p) override;
  void OnLButtonUp(UINT keys, POINT p) override;
  void OnLButtonDblClk(UINT keys, POINT p) override;

 private:
  void CreateTools();
  void ComputeChrome(const RECT& client);
  bool MakeSurfaces();
  void StretchThumbnails(const HDC* thumbnails, const RECT* sourceRects, int count);
  void DrawEnvelope(HDC dc, const vek::SourceFile& record, const RECT& area, int framesPerPeak);
  void Compose(bool withData);
  void DrawSelectionBand();
  void BlendEnvelopes();
  void DrawCursorLine();
  void DrawSeparators();
  void DrawViewRectangle();
  void DrawChrome();
  void DrawFoldedChrome();
  void DrawButton(bool pointingUp);
  vek::ViewRectInput ViewInput() const;
  void DragBar(POINT p);
  void DragView(POINT p);
  void Repaint();
  void SizeForData();
  void RaiseToTop();
  void MoveAndSize(int left, int top, int width, int height);
  void Resize(int width, int height);
  SIZE CurrentSize() const;

  HWND parent = nullptr;
  RECT initialRect = {0, 0, 0, 0};
  RECT bounds = {0, 0, 0, 0};
  vek::SourceFile source;
  double overviewTop = 0.0;
  double overviewBottom = 0.0;
  float stripHeight = 0.0f;
  int stripTotal = 0;
  RECT clientRect = {0, 0, 0, 0};
  RECT captionRect = {0, 0, 0, 0};
  RECT buttonRect = {0, 0, 0, 0};
  RECT collapsedRect = {0, 0, 0, 0};
  RECT fullRect = {0, 0, 0, 0};
  tk::MemoryImage envelopeLayer;
  tk::MemoryImage composite;
  std::vector<tk::GdiObject<HPEN>> channelPens;
  int hasData = 0;
  int collapsed = 0;

  // Mouse state (the press, the button, the view-rectangle drag).
  BYTE pressed = 0;
  BYTE buttonPressed = 0;
  BYTE viewDragging = 0;
  int lastX = 0;
  int lastY = 0;

  // Drawing tools, made with the window.
  tk::GdiObject<HBRUSH> backgroundBrush;
  tk::GdiObject<HBRUSH> captionBrush;
  tk::GdiObject<HFONT> captionFont;
  tk::GdiObject<HBRUSH> buttonBrush;
  tk::GdiObject<HBRUSH> selectionBrush;
  tk::GdiObject<HBRUSH> triangleBrush;
  tk::GdiObject<HPEN> trianglePen;
  tk::GdiObject<HPEN> separatorPen;
  tk::GdiObject<HPEN> cursorPen;
  tk::GdiObject<HPEN> thumbnailPen;
};
