// The drawing half of the dialog layer: each dialog gets an OpenGL 3.3
// context on its window and a Dear ImGui context that lays the controls out
// at their dialog-unit rectangles. Input comes from the win layer's
// messages (not from SDL directly), so injected messages drive the same
// path. A click the frame reports is delivered after the frame has ended,
// because delivering it may destroy the dialog.
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <cstdio>
#include <string>

#include "platform/dialog/DialogState.h"
#include "platform/dialog/DialogTestSeam.h"
#include "platform/dialog/DialogView.h"

namespace {

// One user action noted while a frame is built and delivered by dialogDraw afterwards. The control
// pointer is borrowed from the dialog's own controls, so it is valid only while that dialog
// exists.
struct PendingAction {
  DialogControl* control;
  int entry;  // -1: a click
};

ImVec2 pixels(float x, float y) { return ImVec2(x * kDialogUnitX, y * kDialogUnitY); }

// The dialog's text: a sans-serif face at about the size of an 8-point
// dialog font (DejaVu Sans where it is installed, ImGui's own font else),
// with the controls packed as tightly as dialog rows of 8 units need.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kFontPixels = 12.0f;

// Changes the current ImGui context, so the view's context must be set first. It also has to run
// after StyleColorsClassic, which would overwrite the background alpha set here.
void useDialogFont() {
  ImGuiIO& io = ImGui::GetIO();
  // The file is probed first because AddFontFromFileTTF treats an unreadable file as a usage error
  // and asserts.
  if (SDL_RWops* probe = SDL_RWFromFile(kFontFile, "rb")) {
    SDL_RWclose(probe);
    io.Fonts->AddFontFromFileTTF(kFontFile, kFontPixels);
  }
  ImGuiStyle& style = ImGui::GetStyle();
  // Each frame paints the whole window: the back buffer still holds an older
  // frame, which translucent backgrounds would let show through (a rebuilt
  // list over the faded entries of the old one).
  style.Colors[ImGuiCol_WindowBg].w = 1.0f;
  // Without vertical padding a check box or a closed combo is only as tall as its font, 12 pixels
  // with the face loaded above.
  style.FramePadding = ImVec2(3.0f, 0.0f);
  style.WindowPadding = ImVec2(0.0f, 0.0f);
  style.ItemInnerSpacing = ImVec2(4.0f, 0.0f);
}

// Returns null on failure. On success SDL also makes the new context current, which the ImGui
// renderer set up next by dialogMakeView relies on.
SDL_GLContext makeContext(SDL_Window* window) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  // The attributes are global to SDL and would otherwise apply to the next context made for
  // another window.
  SDL_GL_ResetAttributes();
  return context;
}

void drawCheckBox(DialogControl& control, std::vector<PendingAction>& actions) {
  // ImGui toggles this copy only. The control's own state is left alone here, and the toggle is
  // passed on as a click.
  bool ticked = control.checked;
  if (ImGui::Checkbox(control.text.c_str(), &ticked)) actions.push_back({&control, -1});
}

void drawButton(DialogControl& control, std::vector<PendingAction>& actions) {
  const auto& box = control.layout;
  if (ImGui::Button(control.text.c_str(), pixels(static_cast<float>(box.width), static_cast<float>(box.height)))) {
    actions.push_back({&control, -1});
  }
}

void drawList(DialogControl& control, std::vector<PendingAction>& actions) {
  const auto& box = control.layout;
  // Text after "##" is not shown but still identifies the widget, so id 7 gives the hidden label
  // "##list7" and two lists do not share scroll state.
  std::string label = "##list" + std::to_string(box.id);
  // EndListBox may be called only when BeginListBox returned true, hence the early return for a
  // list that is clipped away.
  if (!ImGui::BeginListBox(label.c_str(), pixels(static_cast<float>(box.width), static_cast<float>(box.height)))) return;
  for (size_t i = 0; i < control.entries.size(); ++i) {
    // Entries are identified by index, so two with the same text remain separate items.
    ImGui::PushID(static_cast<int>(i));
    bool selected = static_cast<int>(i) == control.selection;
    if (ImGui::Selectable(control.entries[i].c_str(), selected)) actions.push_back({&control, static_cast<int>(i)});
    ImGui::PopID();
  }
  ImGui::EndListBox();
}

void drawCombo(DialogControl& control, std::vector<PendingAction>& actions) {
  const auto& box = control.layout;
  std::string label = "##combo" + std::to_string(box.id);
  // A negative selection shows an empty preview; any other value must be a valid index into
  // entries.
  const char* preview = control.selection >= 0 ? control.entries[static_cast<size_t>(control.selection)].c_str() : "";
  ImGui::SetNextItemWidth(static_cast<float>(box.width) * kDialogUnitX);
  // True only while the drop-down is open, so a closed combo lays out no entries and must not
  // reach EndCombo. The box height is not used.
  if (!ImGui::BeginCombo(label.c_str(), preview)) return;
  for (size_t i = 0; i < control.entries.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::Selectable(control.entries[i].c_str(), static_cast<int>(i) == control.selection)) {
      actions.push_back({&control, static_cast<int>(i)});
    }
    ImGui::PopID();
  }
  ImGui::EndCombo();
}

void drawControl(DialogControl& control, std::vector<PendingAction>& actions) {
  const auto& box = control.layout;
  // A hidden control is never submitted to ImGui, so it can be neither seen nor clicked.
  if (!box.visible) return;
  ImGui::SetCursorPos(pixels(static_cast<float>(box.x), static_cast<float>(box.y)));
  switch (box.kind) {
    case DialogControlKind::StaticText:
      ImGui::TextUnformatted(control.text.c_str());
      break;
    case DialogControlKind::AutoCheckBox:
      drawCheckBox(control, actions);
      break;
    case DialogControlKind::PushButton:
      drawButton(control, actions);
      break;
    case DialogControlKind::ListBox:
      drawList(control, actions);
      break;
    case DialogControlKind::ComboBox:
      drawCombo(control, actions);
      break;
  }
}

// Has to run before ImGui::NewFrame, which works out hovering, clicks and scrolling from these
// values.
void feedInput(DialogView& view, int width, int height) {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  Uint32 now = SDL_GetTicks();
  // ImGui needs a positive time step. A 16 ms gap gives 0.016; the first frame, two frames in the
  // same millisecond and a wrapped tick counter fall back to 1/60.
  io.DeltaTime = view.lastTicks != 0 && now > view.lastTicks ? static_cast<float>(now - view.lastTicks) / 1000.0f : 1.0f / 60.0f;
  view.lastTicks = now;
  io.MousePos = ImVec2(view.mouseX, view.mouseY);
  for (int i = 0; i < 3; ++i) io.MouseDown[i] = view.mouseDown[i];
  io.MouseWheel = view.wheel;
  // The wheel amount is used up by one frame; left in place, it would scroll again on each later
  // one.
  view.wheel = 0.0f;
}

// Needs the view's GL and ImGui contexts current. It collects the actions and prepares the draw
// data, but the caller does the actual drawing.
std::vector<PendingAction> buildFrame(DialogState& state, int width, int height) {
  std::vector<PendingAction> actions;
  ImGui_ImplOpenGL3_NewFrame();
  feedInput(*state.view, width, height);
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)));
  ImGui::Begin("dialog", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  for (auto& control : state.controls) drawControl(*control, actions);
  ImGui::End();
  ImGui::Render();
  return actions;
}

// One switch for all dialogs. It is off by default, since reading pixels back makes the processor
// wait for the graphics card.
bool keepFrames = false;

// Must run between drawing and the buffer swap, because the back buffer's contents are undefined
// after a swap.
void keepFrame(DialogView& view, int width, int height) {
  using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
  auto readPixels = reinterpret_cast<ReadPixels>(SDL_GL_GetProcAddress("glReadPixels"));
  constexpr unsigned kRgba = 0x1908;
  constexpr unsigned kUnsignedByte = 0x1401;
  // Four bytes per pixel, so 200 by 100 takes 80000 bytes. The buffer stays zero if glReadPixels
  // cannot be found.
  view.keptFrame.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  view.keptWidth = width;
  view.keptHeight = height;
  if (readPixels != nullptr) readPixels(0, 0, width, height, kRgba, kUnsignedByte, view.keptFrame.data());
}

}  // namespace

void dialogKeepFrames(bool keep) { keepFrames = keep; }

// Returns the pixel as 0xAARRGGBB with y counted from the top, or 0 where there is no dialog, view
// or such pixel.
uint32_t dialogPixel(HWND window, int x, int y) {
  DialogState* state = dialogStateOf(window);
  if (state == nullptr || state->view == nullptr) return 0;
  const DialogView& view = *state->view;
  // Before any frame is kept both sizes are 0, so this also stops an index into the empty buffer.
  if (x < 0 || y < 0 || x >= view.keptWidth || y >= view.keptHeight) return 0;
  // Rows are stored bottom first, so y is flipped: in a 4 by 3 frame, (1, 0) lies in stored row 2,
  // at byte (2 * 4 + 1) * 4 = 36.
  const uint8_t* p = &view.keptFrame[(static_cast<size_t>(view.keptHeight - 1 - y) * static_cast<size_t>(view.keptWidth) +
                                      static_cast<size_t>(x)) * 4];
  return (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

// Returns null when the window or either context cannot be set up; dialogDraw then skips the
// drawing. The caller's ImGui context is put back on success and on failure.
std::unique_ptr<DialogView> dialogMakeView(DialogState& state) {
  SDL_Window* window = state.window->sdlWindow;
  if (window == nullptr) return nullptr;
  SDL_GLContext context = makeContext(window);
  if (context == nullptr) return nullptr;
  auto view = std::make_unique<DialogView>();
  view->gl = context;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  view->imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(view->imgui);
  // Null file names keep ImGui from writing its settings and log files to the working directory.
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::GetIO().LogFilename = nullptr;
  ImGui::StyleColorsClassic();
  useDialogFont();
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    ImGui::DestroyContext(view->imgui);
    ImGui::SetCurrentContext(previous);
    SDL_GL_DeleteContext(context);
    return nullptr;
  }
  ImGui::SetCurrentContext(previous);
  return view;
}

void dialogDestroyView(std::unique_ptr<DialogView>& view) {
  if (view == nullptr) return;
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  (void)window;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(view->imgui);
  // The renderer keeps its data in the current ImGui context, so it is shut down before that
  // context is destroyed.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext(view->imgui);
  // If the view's own context was the current one, restoring it would leave ImGui with a dangling
  // pointer.
  ImGui::SetCurrentContext(previous == view->imgui ? nullptr : previous);
  SDL_GL_MakeCurrent(nullptr, nullptr);
  SDL_GL_DeleteContext(view->gl);
  view.reset();
}

void dialogDraw(HWND window) {
  DialogState* state = dialogStateOf(window);
  if (state == nullptr) return;
  // Counted down even without a view, so a dialog that cannot be drawn does not stay owed frames.
  if (state->framesOwed > 0) --state->framesOwed;
  if (state->view == nullptr) return;
  DialogView& view = *state->view;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window->sdlWindow, &width, &height);
  SDL_GL_MakeCurrent(window->sdlWindow, view.gl);
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(view.imgui);
  std::vector<PendingAction> actions = buildFrame(*state, width, height);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  if (keepFrames) keepFrame(view, width, height);
  SDL_GL_SwapWindow(window->sdlWindow);
  // Restored before the actions are delivered, since their handlers may draw or destroy dialogs
  // themselves.
  ImGui::SetCurrentContext(previous);
  ++state->framesDrawn;
  for (const PendingAction& action : actions) {
    // Checked before each action: an earlier one may have destroyed the dialog, and with it the
    // controls the remaining actions point to.
    if (dialogStateOf(window) == nullptr) break;
    if (action.entry < 0) {
      dialogUserClick(*action.control);
    } else {
      dialogUserChoice(*action.control, action.entry);
    }
  }
}

void dialogViewInput(DialogState& state, UINT message, WPARAM, LPARAM lParam) {
  // Reported for every message, including keys, which go no further here, and for dialogs without
  // a view.
  state.changed();
  if (state.view == nullptr || message == WM_KEYDOWN || message == WM_KEYUP) return;
  DialogView& view = *state.view;
  // The position is packed as x in the low word and y in the high word: 0x00140032 means x 50, y
  // 20.
  view.mouseX = static_cast<float>(LOWORD(static_cast<uintptr_t>(lParam)));
  view.mouseY = static_cast<float>(HIWORD(static_cast<uintptr_t>(lParam)));
  int button = -1;
  bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) button = 0;
  if (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) button = 1;
  if (message == WM_MBUTTONDOWN || message == WM_MBUTTONUP) button = 2;
  // Messages without a button change, such as a mouse move, only store the position for the next
  // frame.
  if (button < 0) return;
  // Each button change gets a frame of its own, so a quick press and
  // release both reach the controls.
  view.mouseDown[button] = down;
  // This may deliver a click that destroys the dialog, so neither state nor view may be touched
  // after it.
  dialogDraw(state.window);
}
