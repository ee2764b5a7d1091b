#pragma once
// Windows on the user's screen: the smallest screen the forms are made for, placing a window
// within the screen's available area (the desktop less its taskbars and panels), and controls
// that keep their space while hidden.
#include <QPoint>
#include <QRect>
#include <QSize>

#include <initializer_list>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

namespace ui {

// The smallest screen the suite's windows are made for: 1366 x 768 with a taskbar, which leaves
// about 720 pixels of height for a window, its title bar included.
constexpr int kSmallScreenWidth = 1366;
constexpr int kSmallScreenUsableHeight = 720;
// What a window manager adds above and around a window's client area (title bar and borders),
// counted when a window's frame is not known yet.
constexpr int kTitleBarAllowance = 32;
constexpr int kBorderAllowance = 8;
// The largest client area a form may have.
constexpr int kMaxFormClientHeight = kSmallScreenUsableHeight - kTitleBarAllowance;

// The top-left corner for a window whose frame measures `frame`, wanted at `wanted`, moved left or
// up only as far as it takes to lie within `available` (never above or left of it).
QPoint placeWithin(const QRect& available, const QSize& frame, const QPoint& wanted);

// The window's frame size: its frame when it has one on the screen, else its size with the usual
// title bar and borders added.
QSize frameSizeOf(const QWidget* window);

// Moves a top-level `window` (frame top-left) to `wanted`, or as near as fits the available area
// of the screen holding `wanted`. Call it once the window has its size (after its layout).
void placeOnScreen(QWidget* window, const QPoint& wanted);

// Places `window` beside `opener`: to its right when it fits there, else to its left, else over
// it; always within the available area. With no opener, at the top left of the available area.
void placeBeside(QWidget* window, const QWidget* opener);

// Places a sub-form opened by `opener` where the caller wants it (`wanted`, its frame's top-left)
// when it fits there within the screen's available area, else beside the opener where there is
// room, else over it; never off the screen.
void placeSubForm(QWidget* window, const QWidget* opener, const QPoint& wanted);

// Every window of the program that has no owner of its own when it is first shown (a sub-form
// built without a parent, a box, a picker) is given, as its owner, the window that opened it
// (ui::ownerFor): the window manager keeps it in front of that window, also when that window
// stays on top; and it is moved inside the screen's available area when it would stick out.
// Windows apart (below) are left without owner. Installed by the library itself in every program
// with a QApplication.

// A window apart (a map window) stands beside the form that opened it instead of in front of it:
// it has no owner, so the window manager stacks, minimises and moves it on its own and never
// minimises or moves the form with it; a form that stays on top stays in front of it, any other
// form comes in front with a click. It still belongs to the program and closes with it.
// It opens in the free part of the screen beside its form, on the side with the most room, sized
// to that room down to its least size; where no side has that much room, it lies over part of
// the form at the screen's edge, on the side where it covers the fewest of the form's controls
// (a form that stays on top stays in front of it anyway), then where most of it stays uncovered.
// A form's windows apart cascade, a title bar's height apart, stepping away from the form. Those
// that lie over part of it never step further over it than the first: they step down the screen's
// edge beside it (along it, above or below it), taking turns with every other side where they lie
// no deeper over it (less than half a step deeper counts as no deeper). A new one never opens on one
// already open while its room allows, and leaves part of every open one's title bar in sight (a
// piece a title bar's height long that no window in front of it covers) wherever a place does;
// where none does, it stands where it takes the fewest of them out of sight, and of such places
// where those it covers are the oldest.
constexpr int kLeastApartWidth = 480;  // the least client area of a window apart
constexpr int kLeastApartHeight = 360;

// The frame of a new window apart: `available` is the screen's available area, `opener` the frame
// of the form that opens it (empty: none), `wanted` and `least` the frame sizes it wants and needs
// at least, `step` the cascade's step (a title bar's height), `taken` the frames of the windows
// apart already open from the back to the front (the last in front of all), `controls` the places
// of the form's controls to keep clear. Of the places in its room it takes, better first: one whose
// top-left corner is on no taken frame's; one that hides the fewest title bars (none where a place
// leaves them all in sight); one whose corner is more than half a step from every taken frame's;
// one that hides the oldest (of two places hiding as many, the one leaving the newer window's title
// bar in sight where they differ); then, within half a step of them, the farthest. At a place where
// a window of the least size hides fewer title bars than one of the size of the first, it is as
// large as it can be without hiding more.
QRect frameApart(const QRect& available, const QRect& opener, const QSize& wanted, const QSize& least, int step,
                 const std::vector<QRect>& taken, const std::vector<QRect>& controls = {});

// Makes `window` (top-level, not shown yet, resized to the size it wants) a window apart and
// places it beside `opener` (null: at the top left of the screen) with frameApart, among the
// program's other windows apart on the screen, taken as the window manager stacks them (those it
// does not list yet in front, in the order they were placed).
void placeApart(QWidget* window, const QWidget* opener);

// True for a window made a window apart.
bool isApart(const QWidget* window);

// Runs a modal dialog shown raised and active, in front of every window of the program, also when
// the window that owns it is minimised or stays on top; returns what exec() returns.
int execRaised(QDialog& dialog);

// The controls keep their place in their layout while hidden, so that showing or hiding them
// after a pick moves nothing else on the form.
void keepSpaceWhenHidden(std::initializer_list<QWidget*> controls);

// A task window stands in for the form that opened it (its caller): the caller is hidden while
// the task window is shown and comes back when the task window closes.
// Hides the caller as the task window shows (nothing when the caller is gone).
void hideCaller(QWidget* caller);
// Shows the task window in front, in place of its caller (hidden).
void showTask(QWidget* task, QWidget* caller);
// Brings the caller back as the task window closes: moved to `at` when given, shown and raised.
// A caller that is gone, or that is closing with the program (markClosing), stays away.
void bringBackCaller(QWidget* caller, std::optional<QPoint> at = std::nullopt);
// Marks a caller as closing with the program: its task windows closing now do not show it again.
void markClosing(QWidget* caller);

}  // namespace ui
