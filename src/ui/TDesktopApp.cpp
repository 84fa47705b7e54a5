#include "ui/TDesktopApp.h"

#include <QApplication>

#include "desktop/AutoStart.h"
#include "engine/TLinkKeeper.h"
#include "notify/TTextflareSendClass.h"
#include "platform/CanberraSoundPlayer.h"
#include "platform/Paths.h"
#include "platform/ProgramLauncher.h"
#include "shell/TMainController.h"
#include "ui/QtDispatcher.h"
#include "ui/TAboutDlg.h"
#include "ui/TCfgDlg.h"
#include "ui/TMainRouterForm.h"
#include "ui/TProvAuthDlg.h"

namespace lk {
namespace {

std::optional<std::string> LanguageFileOf(const TMyLocalization& localization) {
  const std::string& file = localization.CurrentLanguageFile();
  if (file.empty()) return std::nullopt;
  return file;
}

}  // namespace

TDesktopApp::TDesktopApp(QtDispatcher& ui)
    : sound_(std::make_unique<CanberraSoundPlayer>()),
      launcher_(std::make_unique<ProgramLauncher>()),
      form_(std::make_unique<TMainRouterForm>()) {
  provider_prompt_ = std::make_unique<TProvAuthDlg>(form_.get());
  controller_ = std::make_unique<TMainController>(*form_, ui, sound_.get(), launcher_.get(), this,
                                                  paths::AppDir());
  controller_->ProviderPrompt = provider_prompt_.get();
  controller_->IsAutoStartEnabled = [] { return IsAutoStartEnabled(); };
  controller_->SetAutoStart = [](bool on) { SetAutoStart(on); };

  form_->SetSoundPlayer(sound_.get());
  form_->SetProgramLauncher(launcher_.get());
  form_->SetLocalization(&controller_->Localization());

  TMainRouterForm::THooks& hooks = form_->Hooks;
  hooks.Exit = [this] { controller_->ExitBtnClick(); };
  hooks.Config = [this] { controller_->CfgBtnClick(); };
  hooks.Command = [this](TMainCommand command) {
    switch (command) {
      case TMainCommand::Connect: controller_->ConnectBtnClick(); break;
      case TMainCommand::Disconnect: controller_->DisconnectBtnClick(); break;
      case TMainCommand::UserDef1: controller_->UserDefBtnClick(1); break;
      case TMainCommand::UserDef2: controller_->UserDefBtnClick(2); break;
      case TMainCommand::UserDef3: controller_->UserDefBtnClick(3); break;
    }
  };
  hooks.ManualUpdate = [this] { controller_->ManualDynDnsUpdate(); };
  hooks.TrayMenuPopup = [this] { controller_->TrayMenuOpening(); };
  hooks.About = [this] { ShowAbout(); };
  hooks.FirstShow = [this] { FirstShow(); };
}

TDesktopApp::~TDesktopApp() {
  controller_.reset();
  provider_prompt_.reset();
  form_.reset();
}

void TDesktopApp::Start() {
  controller_->Start();
  form_->Activate();
}

void TDesktopApp::Terminate() {
  terminated_ = true;
  controller_->Shutdown();
  form_->Quit();
}

void TDesktopApp::FirstShow() {
  form_->ApplyStyle(controller_->Config().ProgramStyle);
  controller_->FirstShow();
}

void TDesktopApp::ShowAbout() {
  TAboutDlg about(form_.get(), LanguageFileOf(controller_->Localization()), launcher_.get());
  about.exec();
}

bool TDesktopApp::Execute(const TLinkKeeperCfg& current, bool auto_start,
                          TCfgDialogResult& result) {
  TCfgDlgContext context;
  TMyLocalization& localization = controller_->Localization();
  if (const TLinkKeeper* engine = controller_->Engine()) context.Routers = &engine->Routers();
  context.Languages = localization.LanguageNames();
  context.CurrentLanguage = localization.CurrentLanguage();
  context.LanguageFile = LanguageFileOf(localization);
  // The test SMS runs on a worker that may outlive the dialog: it keeps copies only.
  context.SendTestSms = [proxy = current.Proxy](const TTextflareSettings& settings,
                                                const std::string& text) {
    TTextflareSendClass sender;
    return sender.SendSms(settings, text, proxy);
  };
  context.Sound = sound_.get();
  context.Launcher = launcher_.get();
  // A hidden main window is no good owner: the dialog then stands on its own.
  TCfgDlg dialog(std::move(context), form_->isVisible() ? form_.get() : nullptr);
  return dialog.Execute(current, auto_start, result);
}

}  // namespace lk
