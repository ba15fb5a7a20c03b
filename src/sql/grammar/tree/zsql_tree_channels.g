// Tree rules of SUBSCRIBE, UNSUBSCRIBE and NOTIFY CHANNEL (the nodes are in
// sql/notifications/node_channels.h).

zext_channels returns [SqlNodeRef r]
{ ENodeRef channel, message; }
    : #("subscribe" channel=expr[SelectListRef(), XNodeRef()])
      { r = SqlNodeRef(make_subscribe(channel).get()); }
    | #("unsubscribe" channel=expr[SelectListRef(), XNodeRef()])
      { r = SqlNodeRef(make_unsubscribe(channel).get()); }
    | #("notify" channel=expr[SelectListRef(), XNodeRef()] message=expr[SelectListRef(), XNodeRef()])
      { r = SqlNodeRef(make_notify(channel, message).get()); }
    ;
