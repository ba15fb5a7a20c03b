// Stand-ins for tree rules not written yet. Each real rule replaces its
// stand-in here (the build refuses a rule defined twice or used and not
// defined). A stand-in takes the roots its rule starts at, so that the
// rules around it dispatch as they will, and refuses the form with
// xFeatureError 0xA000 naming it. Who writes which rule is kept in the
// team's coordination notes.
