# The development gateway: a local registration gateway for demos and integration tests.
add_executable(varo-devgateway
  main.cpp
  AdminCommands.cpp
  CertificateAuthority.cpp
  AccountDesk.cpp
  CertificateDesk.cpp
  CertTexts.cpp
  DataFolder.cpp
  FormRequest.cpp
  GatewayDatabase.cpp
  ClientGate.cpp
  ConnectionThreads.cpp
  GatewayServer.cpp
  GuardedTlsServer.cpp
  LogText.cpp
  TlsStream.cpp
  WaitingRoom.cpp
  GatewayService.cpp
  OneSegmentResponses.cpp
  ReplyDocument.cpp
  Secrets.cpp
  SessionTable.cpp
  SysConfig.cpp)
set_target_properties(varo-devgateway PROPERTIES
  OUTPUT_NAME varo-devgateway
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/devgateway)
target_link_libraries(varo-devgateway PRIVATE varo_peer varo_core PkgConfig::HTTPLIB PkgConfig::SQLITE)
varo_precompile(varo-devgateway core)
