// Keeps a target buildable while its component has no sources yet.
