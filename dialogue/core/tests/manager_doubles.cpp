// The classifier tests run the understanding core without the dialogue manager's
// setters and sentence cache: a mode change asked by the core is dropped, and there is
// no cache to open.
int DM_Set_Mode(int) { return 0; }
int Cache_Resource_Load() { return 1; }
int Cache_Resource_UnLoad() { return 1; }
