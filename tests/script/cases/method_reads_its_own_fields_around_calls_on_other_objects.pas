program p;
{ A method reads its own object's fields before and after it calls the same
  method of another object: each call sees its own fields. }
type
  TNode = class
    Value: Integer;
    Depth: Integer;
    Next: TNode;
    function Sum: Integer;
  end;

function TNode.Sum: Integer;
begin
  Result := Value;
  if Depth > 0 then Result := Next.Sum * 2 + Value + Depth;
end;

var a, b, c: TNode; i, s: Integer;
begin
  a := New('TNode'); b := New('TNode'); c := New('TNode');
  a.Value := 1; a.Depth := 2; a.Next := b;
  b.Value := 10; b.Depth := 1; b.Next := c;
  c.Value := 100; c.Depth := 0;
  Print(c.Sum);
  Print(b.Sum);
  Print(a.Sum);
  s := 0;
  for i := 1 to 3 do s := s + a.Sum;
  Print(s);
  Free(c); Free(b); Free(a);
end.
