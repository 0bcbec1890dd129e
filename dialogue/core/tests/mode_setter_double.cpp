// The classifier tests run the understanding core without the dialogue manager's
// setters; a mode change asked by the core is dropped.
int DM_Set_Mode(int) { return 0; }
