program p;
type TC = class
  FX: Integer;
  property Items[i: Integer]: Variant read FX;
end;
begin
end.
