program p;
type TC = class
  FX: Integer;
  property FX: Integer read FX;
end;
begin
end.
