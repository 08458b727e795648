// A loadable library without GetController: the client must refuse it cleanly.
extern "C" int QlrpNotAController() { return 42; }
