program p;
type TC = class
  property X: Integer read FNone;
end;
begin
end.
