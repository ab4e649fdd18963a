# The wizard: Qt 6 Widgets on top of the engine. The look controls, the main window and
# the dialogs form the library mavora_gui; the program mavora is its thin entry point.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)

add_library(mavora_gui STATIC
  look/Anchors.cpp
  look/LookPictures.cpp
  look/TVistaButton.cpp
  look/TVistaFrame.cpp
  look/TVistaManifest.cpp
  look/LookForm.cpp
  app/ui/SpeedList.cpp
  app/ui/VideoListModel.cpp
  app/ui/VideoListView.cpp
  app/ui/TFrmAbout.cpp
  app/ui/TFrmInfo.cpp
  app/ui/ShellOpen.cpp
  app/ui/StopSignals.cpp
  app/ui/TfrmMain.cpp
  app/ui/TfrmMainPages.cpp
  app/ui/TfrmMainRun.cpp
  app/ui/RunMessages.cpp
  settings/ui/TFrmProperties.cpp
  version/ui/TFrmNewVersionReminder.cpp)
target_link_libraries(mavora_gui PUBLIC mavora_engine Qt6::Widgets)

add_executable(mavora app/ui/main.cpp)
target_link_libraries(mavora PRIVATE mavora_gui)
install(TARGETS mavora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
