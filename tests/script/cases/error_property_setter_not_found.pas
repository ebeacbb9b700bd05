program p;
type TC = class
  FX: Integer;
  property X: Integer read FX write FNone;
end;
begin
end.
