/* A shared object that registers no module: the layer still loads it and binds its
 * symbols by their exact names. */
int plain_probe_value(void) { return 99; }
