#include "app/Application.h"

#include "app/CameraFrustum.h"
#include "app/Clock.h"
#include "app/MainPart.h"
#include "app/MessagePump.h"
#include "app/Midi.h"
#include "app/MidiPort.h"
#include "app/SoundSystem.h"
#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"
#include "foundation/MathFunctions.h"
#include "foundation/Matrix.h"
#include "foundation/SettingsReader.h"
#include "foundation/Vector.h"
#include "foundation/Viewport.h"
#include "platform/sys/Quit.h"
#include "platform/sys/Timing.h"
#include "rendering/RenderStateIds.h"
#include "rendering/Renderer.h"
#include "scene/RM_Object.h"
#include "scene/StencilShadow.h"

namespace {

Application::PartFactory& partFactory() {
  static Application::PartFactory factory;
  return factory;
}
int frameLimit = 0;

}  // namespace

void Application::setPartFactory(const PartFactory& factory) { partFactory() = factory; }

void Application::setFrameLimit(int frames) { frameLimit = frames; }

Application::Application() { midi = new Midi; }

Application::~Application() {
  destroyPart();
  stencilShadow = nullptr;
  // The managers' textures are device resources: they go before the device.
  setResourceManagerRenderer(nullptr);
  delete renderer;
  renderer = nullptr;
  delete midi;
  midi = nullptr;
  // The window goes with the application (unless the user closed it); its
  // messages no longer reach this object.
  if (application == this) application = nullptr;
  if (hWnd != nullptr) DestroyWindow(hWnd);
  hWnd = nullptr;
}

void Application::create(const StartSettings& settings) {
  running = true;
  hInstance = settings.hInstance;
  fullScreen = settings.fullScreen;
  stencil = settings.stencil;
  softwareVertex = settings.softwareVertex;
  backBufferFormat = settings.backBufferFormat;
  width = settings.width;
  height = settings.height;
  adapter = settings.adapter;
  refreshRate = settings.refreshRate;

  WNDCLASSA windowClass{};
  windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = wndProc;
  windowClass.hInstance = hInstance;
  windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = "MyWindow";
  if (RegisterClassA(&windowClass) == 0) {
    fatalError("Couldn't register WndClass");
    return;
  }
  RECT outer{0, 0, width, height};
  AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
  hWnd = CreateWindowExA(WS_EX_TOPMOST, "MyWindow", settings.title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                         outer.right - outer.left, outer.bottom - outer.top, GetDesktopWindow(), nullptr, hInstance,
                         nullptr);
  if (hWnd == nullptr) {
    // The size asked for is what the user can change.
    fatalError(String("Couldn't create main window: ") + String(width) + " x " + String(height));
    return;
  }
  createRenderer();
  if (renderer->getDevice() == nullptr) {
    // Its fatal error is out and the quit is asked for; with no device
    // there is nothing to draw on, so no part is made either.
    delete renderer;
    renderer = nullptr;
    return;
  }
  ShowWindow(hWnd, SW_SHOW);
  renderer->setViewport(Viewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f));
  resize(width, height);
  UpdateWindow(hWnd);
  createPart(settings);
}

void Application::createRenderer() {
  renderer = new Renderer;
  renderer->init(hWnd, width, height, fullScreen, stencil, softwareVertex, backBufferFormat,
                 static_cast<unsigned>(adapter), refreshRate);
}

void Application::createPart(const StartSettings& settings) {
  // The key is read again for each mode, in the factory's order.
  const PartFactory& factory = partFactory();
  for (int mode : factory.modes) {
    if (runSettings().readInteger(SettingKey::mode) != mode) continue;
    if (factory.makePart != nullptr) part = factory.makePart(mode, renderer);
    break;
  }
  // The default frustum comes before the part's create, where a part whose
  // content lies far away sets its own (CameraFrustum::farScene).
  renderer->setFrustum(CameraFrustum::standard());
  if (part != nullptr) {
    part->create();
    part->setGlow(settings.glow);
    part->load();
  }
  // Keys and mouse reach the part from here on; while it loads, the loading
  // screen dispatches the window's messages to a part that is half built.
  partReady = true;

  if (runSettings().readBool(SettingKey::stencilShadows)) {
    stencilShadow = new StencilShadow(renderer);
  } else {
    stencilShadow = nullptr;
  }

  Matrix camera;
  camera.setTranslation(Vector(0.0f, 0.0f, -5.0f));
  renderer->setCameraMatrix(camera);
  renderer->setObjectTransform(Matrix(), 0);

  // A refused stream name names no file: the replay then has nothing to
  // read and the recording nowhere to go, each the fatal error of a stream
  // that cannot be read or written.
  String demoName;
  if (runSettings().readPlainName(SettingKey::demoFileName, demoName)) midi->setDemoFileName(demoName);
  if (createMidiOption) {
    midi->init();
  } else {
    midi->loadDemo();
  }
  // A refused music name names no file: nothing is looked up, and with a
  // sound driver running the show cannot go on without its music.
  String music;
  if (!runSettings().readPlainName(SettingKey::musicFileName, music)) {
    if (!soundSystem.isNoSound()) {
      fatalError("Application::createPart - no music: the setting \"musicFileName\" was refused");
    }
  } else {
    soundSystem.setMP3Source(music, false);
    // The music's error then names no file: say which setting is missing.
    if (music.length() == 0 && !soundSystem.isNoSound()) {
      consoleWarning("Application::createPart - no \"musicFileName\" in the settings");
    }
  }
  if (createMidiOption && runSettings().readBool(SettingKey::waitForSyncSignal)) waitForSyncSignal();
  // The first frame's time step is measured from here.
  Clock::getTime();
  soundSystem.play();
}

// Waits for the first sync note. The window stays responsive meanwhile:
// its messages are dispatched, so Escape or closing it ends the wait (the
// quit request stays for the frame loop, which then ends at once).
void Application::waitForSyncSignal() {
  while (midi->getSyncValue() == MidiPort::noSyncYet) {
    MidiPort* port = midi->getPort(0);
    if (port == nullptr) break;
    port->update(false, true);
    MessagePump::dispatchPending();
    if (sysIsQuitRequested()) return;
    Sleep(1);
  }
  Clock::getTime();
  // The batch that held the sync note again, recorded this time, so the
  // recorded stream begins with it.
  if (MidiPort* port = midi->getPort(0)) port->update(true, false);
}

void Application::destroyPart() {
  partReady = false;
  delete part;
  part = nullptr;
}

void Application::pumpMessages() {
  // A paused application uses no processor time between messages.
  if (!active) WaitMessage();
  MSG message{};
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      sysTakeQuitRequest();
      running = false;
      exitCode = static_cast<int>(message.wParam);
      return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void Application::tick() {
  handOverMidi();
  if (active) frame();
}

void Application::handOverMidi() {
  MidiPort* port = midi != nullptr ? midi->getPort(0) : nullptr;
  if (port == nullptr) return;
  port->update(true, true);
  if (part == nullptr) return;
  for (int i = 0; i < MidiPort::controllerCount; ++i) part->setController(i, midi->getController(0, i));
  part->setSyncValue(midi->getSyncValue());
  for (int i = 0; i < MidiPort::noteCount; ++i) part->setNote(i, midi->getNote(i));
}

void Application::frame() {
  update();
  render();
}

void Application::update() {
  double seconds = Clock::getDeltaTime();
  if (part != nullptr) part->update(seconds);
}

void Application::render() {
  frameTriangleCount = 0;
  if (renderer == nullptr || renderer->respondToLostDevice() == 1) return;
  measureFrameRate();
  renderer->beginScene();
  drawFrame();
  if (stencilShadow != nullptr) stencilShadow->render();
  renderer->endScene();
  renderer->present();
  if (frameLimit > 0 && ++framesPresented == frameLimit) {
    trace("Application - frame limit reached");
    PostQuitMessage(0);
  }
}

void Application::measureFrameRate() {
  double now = Clock::peekTime();
  if (firstRender) rateStart = now;
  if (now - rateStart > 1.0) {
    framesPerSecond = static_cast<float>(framesCounted / (now - rateStart));
    framesCounted = 0;
    rateStart = now;
  }
  ++framesCounted;
}

void Application::drawFrame() {
  if (firstRender) noRender = runSettings().readBool(SettingKey::noRender);
  firstRender = false;
  if (noRender) {
    float blue = 0.6f * randomFloat();
    float red = 0.6f * randomFloat();
    renderer->clear(3, Color(red, 0.0f, blue, 1.0f), 0, 1.0f);
  } else if (part != nullptr) {
    part->render(nullptr, PassFlag::normal);
  } else {
    // Without a part the frames are cleared, never left undefined.
    renderer->clear(3, colorBlack, 0, 1.0f);
  }
}

void Application::setActive(bool isActive) { setPaused(!isActive); }

void Application::setPaused(bool paused) {
  active = !paused;
  Clock::pause(paused);
}

void Application::resize(int, int) {
  RECT client{};
  GetClientRect(hWnd, &client);
  clientWidth = client.right - client.left;
  clientHeight = client.bottom - client.top;
  if (renderer != nullptr && !renderer->isFullScreen()) renderer->resize(clientWidth, clientHeight);
}

bool Application::isFullScreen() const { return renderer != nullptr && renderer->isFullScreen(); }

void Application::keyDown(int virtualKey) {
  MainPart* target = inputPart();
  if (target != nullptr) target->key(virtualKey, false);
  switch (virtualKey) {
    case VK_ESCAPE:
      PostQuitMessage(0);
      break;
    case VK_SPACE:
      setPaused(true);
      break;
    case 'A':
      if (target != nullptr) target->screenShot();
      break;
    case VK_F11:
      if (renderer == nullptr) break;
      setPaused(true);
      renderer->setFullScreen(!renderer->isFullScreen(), 640, 480, false);
      setPaused(false);
      break;
    default:
      break;
  }
}

void Application::keyUp(int virtualKey) {
  if (MainPart* target = inputPart()) target->key(virtualKey, true);
  if (virtualKey == VK_SPACE) setPaused(false);
}

void Application::mouseMove(float x, float y) {
  MainPart* target = inputPart();
  if (target == nullptr || clientWidth <= 0 || clientHeight <= 0) return;
  target->mouseMove(x / static_cast<float>(clientWidth), y / static_cast<float>(clientHeight));
}

void Application::mouseLeft(bool released) {
  if (MainPart* target = inputPart()) target->mouseLeft(released);
}

void Application::mouseMiddle(bool released) {
  if (MainPart* target = inputPart()) target->mouseMiddle(released);
}

void Application::mouseRight(bool released) {
  if (MainPart* target = inputPart()) target->mouseRight(released);
}
