program p;
type TNode = class
  Value: Integer;
  Next: TNode;
end;
var head, p: TNode; i, n, s: Integer;
begin
  head := nil;
  for i := 1 to 100 do
  begin
    p := New('TNode');
    p.Value := i;
    p.Next := head;
    head := p;
  end;
  n := 0;
  s := 0;
  p := head;
  while p <> nil do
  begin
    n := n + 1;
    s := s + p.Value;
    p := p.Next;
  end;
  Print(n);
  Print(s);
  Print(p = nil);
  Print(head <> nil);
  Print(head = head.Next);
  if head.Next.Next <> nil then Print('linked') else Print('alone');
end.
